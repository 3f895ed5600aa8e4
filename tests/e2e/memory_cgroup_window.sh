#!/usr/bin/env bash
# The window held to 512 MiB by a memory cgroup: Ctrl+C pressed far past what fits
# ends in "Out of memory." and a window that still answers, never a kill. The
# cgroup is made for the test, under the one it runs in, and removed after it;
# without the right to make one the test is skipped.
# Usage: memory_cgroup_window.sh <lobu> <lobu-run>
set -euo pipefail
REAL_LOBU=$(realpath "$1")
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

source "$(dirname "$0")/lib/memory_cgroup.bash"

e2e_start
main=$(e2e_window '^lobu - Lobu1$' 60)
# 10000 points, a step limit of 100 (no message on the way).
e2e_keys "$main" ctrl+x
dlg=$(e2e_window '^Dialog$')
e2e_wait_focus "$dlg" "the parameter dialog"
e2e_press ctrl+a
e2e_type 10000
e2e_press Tab ctrl+a
e2e_type 100
e2e_press Return
e2e_wait_gone '^Dialog$' "the parameter dialog stayed open"
e2e_wait_focus "$main" "the main window after the dialog"

# 40 presses: 512 MiB hold some 22 steps at 10000 points. A press that meets the
# message box is taken by the box, so the presses go on until the box shows.
for ((i = 0; i < 40; i++)); do
    e2e_has_window '^lobu$' && break
    kill -0 "$E2E_PID" 2>/dev/null || fail "the program was killed at press $i"
    E2E_KEY_DELAY=10 e2e_press ctrl+c
    e2e_wait_idle 120
done
box=$(e2e_window '^lobu$' 120)
kill -0 "$E2E_PID" 2>/dev/null || fail "the program ended"
text=$(e2e_box_text "$box")
grep -qF 'Out of memory.' <<<"$text" || fail "not the memory message: $text"
e2e_dismiss "$box"
e2e_wait_gone '^lobu$' "the message box stayed open"
# The window still answers, and a further step is refused the same way.
e2e_sync "$main"
e2e_keys "$main" ctrl+c
box=$(e2e_window '^lobu$' 60)
grep -qF 'Out of memory.' <<<"$(e2e_box_text "$box")" || fail "a further step was not refused"
e2e_dismiss "$box"
e2e_wait_gone '^lobu$' "the message box stayed open"
kill -0 "$E2E_PID" 2>/dev/null || fail "the program ended after the message"
echo "peak in the cgroup: $(cat "$cg/memory.max_usage_in_bytes" 2>/dev/null || cat "$cg/memory.peak" 2>/dev/null) bytes"
e2e_exit_program 2>/dev/null || true
echo ok
