#!/usr/bin/env bash
# LOBU_THREADS: the reading and the steps shared by several threads print what one
# thread prints, and what the exhaustive searches print, byte for byte; the same
# first failure of a bad file; a count that is no count refused.
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

# An odd count of points, with duplicates and ties on a lattice among uniform ones.
seed=19
echo "seed $seed"
python3 - "$seed" >"$tmp/points.csv" <<'PY'
import random, sys
rnd = random.Random(int(sys.argv[1]))
print("x,y")
for i in range(20011):
    if i % 5 == 0:
        print("%d,%d" % (rnd.randrange(40), rnd.randrange(40)))
    elif i % 7 == 0:
        print("12.5 12.5")
    else:
        print("%.9g,%.9g" % (rnd.random() * 1000, rnd.random() * 700))
PY

args=(--seed 3 --width 1000 --height 700 --input "$tmp/points.csv" --steps 9 --dump)
LOBU_THREADS=1 "$run" "${args[@]}" >"$tmp/one" 2>"$tmp/err"
rc=$?; check "one thread: $(cat "$tmp/err")" $rc
for n in 2 3 8; do
  LOBU_THREADS=$n "$run" "${args[@]}" >"$tmp/many" 2>"$tmp/err"
  rc=$?; check "$n threads: $(cat "$tmp/err")" $rc
  cmp -s "$tmp/one" "$tmp/many"; check "$n threads print what one thread prints" $?
done
"$run" "${args[@]}" >"$tmp/auto" 2>"$tmp/err"
cmp -s "$tmp/one" "$tmp/auto"; check "threads as the machine allows: the same" $?
LOBU_THREADS=3 "$run" "${args[@]}" --exhaustive >"$tmp/exhaustive" 2>"$tmp/err"
cmp -s "$tmp/one" "$tmp/exhaustive"; check "the exhaustive searches: the same" $?
[ "$(grep -c '^Step ' "$tmp/one")" -eq 9 ]; check "nine steps printed" $?

# Two bad lines far apart: the first is named, however the text is shared.
{ cat "$tmp/points.csv"; echo "1,2,3"; cat "$tmp/points.csv" | tail -n +2; echo "inf,1"; } >"$tmp/bad.csv"
want="lobu-run: $tmp/bad.csv:20013: expected two numbers, x and y, not '1,2,3'"
for n in 1 3; do
  LOBU_THREADS=$n "$run" --input "$tmp/bad.csv" --steps 1 >/dev/null 2>"$tmp/err"
  rc=$?
  [ "$rc" -eq 2 ] && [ "$(cat "$tmp/err")" = "$want" ]
  check "$n threads, bad file: $(cat "$tmp/err")" $?
done

for bad in 0 -1 abc 3x "" 1025; do
  LOBU_THREADS=$bad "$run" --points 10 --steps 1 >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -eq 2 ] && grep -q "LOBU_THREADS: a count from 1 to 1024, not '$bad'" "$tmp/err" && [ ! -s "$tmp/out" ]
  check "LOBU_THREADS='$bad' refused: $(cat "$tmp/err")" $?
done

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
