#!/usr/bin/env bash
# Save under a file size limit, as a shell's `ulimit -f` sets it: the window says the
# file would be too large, keeps running, and the saved experiment stays as it was.
# Usage: file_size_limit.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

# About 60 KiB, written before the limit applies.
"$RUN" --seed 7 --width 400 --height 300 --points 2000 --steps 3 --save "$E2E_TMP/big.lobu" >/dev/null ||
    fail "lobu-run could not store the experiment"
cp "$E2E_TMP/big.lobu" "$E2E_TMP/before.lobu"

# Only the program gets the limit (16 KiB): the screenshots are not held to it.
(
    ulimit -f 16
    exec "$LOBU" "$E2E_TMP/big.lobu"
) >"$E2E_TMP/out.txt" 2>"$E2E_TMP/err.txt" &
E2E_PID=$!
E2E_PIDS+=("$E2E_PID")

WID=$(e2e_window '^lobu - big.lobu$' 60)
e2e_wait_focus "$WID" "the main window at start-up"
files=$(ls -A "$E2E_TMP")
e2e_press ctrl+c
e2e_press ctrl+s
BOX=$(e2e_window '^lobu$' 20)
text=$(e2e_box_text "$BOX")
grep -q 'big.lobu would be larger than the file size limit allows.' <<<"$text" ||
    fail "the message of a save past the limit: $text"
e2e_dismiss "$BOX"
e2e_wait_gone '^lobu$' "the message box stayed open"
kill -0 "$E2E_PID" 2>/dev/null || fail "the program ended at the file size limit"
cmp -s "$E2E_TMP/big.lobu" "$E2E_TMP/before.lobu" || fail "the saved experiment changed"
[ "$(ls -A "$E2E_TMP")" = "$files" ] || fail "the failed save left files behind: $(ls -A "$E2E_TMP")"

e2e_exit_program
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo ok
