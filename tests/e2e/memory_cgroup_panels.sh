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

limit=$((512 * 1024 * 1024))
cg=
v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ {print $3; exit}' /proc/self/cgroup)
v2=$(awk -F: '$1 == "0" && $2 == "" {print $3; exit}' /proc/self/cgroup)
if [ -n "$v1" ] && [ -d "/sys/fs/cgroup/memory$v1" ]; then
    cg=/sys/fs/cgroup/memory${v1%/}/lobu-e2e-$$
    limit_file=memory.limit_in_bytes
elif [ -n "$v2" ] && grep -qw memory "/sys/fs/cgroup${v2%/}/cgroup.subtree_control" 2>/dev/null; then
    cg=/sys/fs/cgroup${v2%/}/lobu-e2e-$$
    limit_file=memory.max
else
    echo "SKIP: no memory cgroup controller this test can make a cgroup in"
    exit 0
fi
if ! mkdir "$cg" 2>/dev/null || ! echo "$limit" >"$cg/$limit_file" 2>/dev/null; then
    rmdir "$cg" 2>/dev/null || true
    echo "SKIP: cannot make a memory cgroup at $cg (not root?)"
    exit 0
fi
echo 0 >"$cg/memory.swappiness" 2>/dev/null || echo 0 >"$cg/memory.swap.max" 2>/dev/null || true
e2e_extra_cleanup() {
    local pid
    if [ -d "$cg" ]; then
        while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$cg/cgroup.procs"
        for _ in $(seq 50); do [ -s "$cg/cgroup.procs" ] || break; sleep 0.1; done
        # What TERM did not end (a box still open under memory pressure) KILL does.
        while read -r pid; do kill -9 "$pid" 2>/dev/null || true; done <"$cg/cgroup.procs"
        # The kernel may still be taking the memory back: the removal can wait a moment.
        for _ in $(seq 100); do rmdir "$cg" 2>/dev/null && break; sleep 0.1; done
        if [ -d "$cg" ]; then echo "could not remove $cg" >&2; fi
    fi
}

# The program enters the cgroup from a shell that then becomes it.
LOBU=$E2E_TMP/lobu-in-cgroup
printf '#!/bin/sh\necho $$ >"%s/cgroup.procs" || exit 99\nexec "%s" "$@"\n' "$cg" "$REAL_LOBU" >"$LOBU"
chmod +x "$LOBU"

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
