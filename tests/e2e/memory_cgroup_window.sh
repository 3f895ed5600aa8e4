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
