# Sourced by a windowed e2e script after e2e_session, with REAL_LOBU the program:
# a 512 MiB memory cgroup made for the test under the one it runs in (skipped without
# the right to make one), removed on every way out, and $LOBU a launcher that puts the
# program in it.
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
