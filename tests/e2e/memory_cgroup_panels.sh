#!/usr/bin/env bash
# The window held to 512 MiB by a memory cgroup, a 4000 x 4000 grey picture after six
# steps: View > Reconstruction and the GIF export of the steps are each either made
# or refused with a box, never a kill, and the window still answers after them. The
# cgroup is made for the test, under the one it runs in, and removed after it;
# without the right to make one the test is skipped.
# Usage: memory_cgroup_window.sh <lobu> <lobu-run>
set -euo pipefail
REAL_LOBU=$(realpath "$1")
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

source "$(dirname "$0")/lib/memory_cgroup.bash"

PIC=$E2E_TMP/grey.png
convert -size 4000x4000 gradient:black-white -rotate 30 -gravity center -extent 4000x4000 -colorspace Gray "$PIC"
e2e_start "$PIC"
main=$(e2e_window '^lobu - grey.png$' 120)
e2e_wait_idle 120
for ((i = 0; i < 6; i++)); do
    e2e_keys "$main" ctrl+c
    e2e_wait_idle 120
    kill -0 "$E2E_PID" 2>/dev/null || fail "the program was killed at step $((i + 1))"
done
if e2e_has_window '^lobu$'; then fail "a box came with the six steps: $(e2e_box_text "$(e2e_window '^lobu$')")"; fi

# Made or refused with the memory message: the program lives either way.
answered() {
    local what=$1 box
    for ((i = 0; i < 600; i++)); do
        kill -0 "$E2E_PID" 2>/dev/null || fail "the program was killed by $what"
        if e2e_has_window '^lobu$'; then
            box=$(e2e_window '^lobu$')
            echo "$what: $(e2e_box_text "$box" | tr '\n' ' ')"
            e2e_dismiss "$box"
            e2e_wait_gone '^lobu$' "the message box stayed open"
            return
        fi
        [ -n "${2:-}" ] && [ -s "$2" ] && { echo "$what: made"; return; }
        sleep 0.2
    done
    [ -z "${2:-}" ] && { echo "$what: shown"; return; }
    fail "$what: neither made nor refused"
}
e2e_sync "$main"
e2e_press alt+v r
e2e_wait_idle 120
answered "View > Reconstruction"
e2e_sync "$main"

OUT=$E2E_TMP/steps.gif
e2e_press ctrl+e
dlg=$(e2e_window '^Export Picture$' 20)
e2e_wait_focus "$dlg" "the export dialog"
e2e_press ctrl+a
e2e_type "$OUT"
e2e_press Return
e2e_wait_gone '^Export Picture$' "the export dialog stayed open"
answered "the GIF export" "$OUT"
# Still answering: a further step is taken or refused, and the program lives.
e2e_sync "$main"
E2E_KEY_DELAY=10 e2e_press ctrl+c
e2e_wait_idle 120
if e2e_has_window '^lobu$'; then e2e_dismiss "$(e2e_window '^lobu$')"; fi
kill -0 "$E2E_PID" 2>/dev/null || fail "the program ended"
echo "peak in the cgroup: $(cat "$cg/memory.max_usage_in_bytes" 2>/dev/null || cat "$cg/memory.peak" 2>/dev/null) bytes"
e2e_exit_program 2>/dev/null || true
echo ok
