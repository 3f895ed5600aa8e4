#!/usr/bin/env bash
# Long steps tell their progress on standard error only when it is a terminal: the
# line is written over and wiped before the step's own output; with standard error
# a file every output keeps its bytes and standard error stays empty.
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

seed=25
echo "seed $seed"
python3 - "$seed" >"$tmp/points.csv" <<'PY'
import random, sys
rnd = random.Random(int(sys.argv[1]))
for i in range(200000):
    print("%d,%d" % (rnd.randrange(800), rnd.randrange(600)))
PY
# The searches as written on one thread: steps of more than half a second.
args=(--seed 3 --width 800 --height 600 --input "$tmp/points.csv" --steps 11 --exhaustive)

LOBU_THREADS=1 "$run" "${args[@]}" >"$tmp/plain.out" 2>"$tmp/plain.err"
check "a run with standard error in a file" $?
[ ! -s "$tmp/plain.err" ]
check "nothing on standard error that is no terminal" $?

LOBU_THREADS=1 script -qec "$(printf '%q ' "$run" "${args[@]}") >$(printf '%q' "$tmp/tty.out")" /dev/null \
    >"$tmp/tty.err" </dev/null
check "a run with standard error on a terminal" $?
cmp "$tmp/plain.out" "$tmp/tty.out"
check "standard output the same bytes" $?
grep -q $'\rStep 11\\.\\.\\. *[0-9]*%' "$tmp/tty.err"
rc=$?; check "the terminal saw step 11's progress: $(cat -v "$tmp/tty.err" | head -c 300)" $rc
[ "$(tail -c 4 "$tmp/tty.err" | od -An -c | tr -d ' ')" = '\r033[K' ]
check "the line wiped at the end" $?
echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
