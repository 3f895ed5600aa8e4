#!/usr/bin/env bash
# lobu-run --lloyd and --converge on the shipped data sets: N iterations after every
# step, or as many as the LBG rule asks; each printed as a step is, named first; the
# index and threads equal to the searches as written; saved part-way through the
# iterations and continued, file for file the straight run; a frame per iteration.
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"
data=$(cd "$(dirname "$0")/../../data" && pwd)
seed=2027
echo "seed $seed"

# The rule read back from the output: per step, the iterations that follow it, and
# the last of them the first the rule (or the cap) stops at.
cat >"$tmp/rule.py" <<'EOF'
import sys
eps, cap, lloyd_only = float(sys.argv[1]), int(sys.argv[2]), sys.argv[3] == "exact"
lines = open(sys.argv[4]).read().split("\n")
runs, prev, mse, n = [], None, None, 0
for i, line in enumerate(lines):
    if line.startswith("Step "):
        assert lines[i + 1].startswith("mean squared error "), "no squared error after line %d" % i
        value = float(lines[i + 1].split()[-1])
        if i > 0 and lines[i - 1].startswith("Lloyd iteration "):
            n += 1
            assert lines[i - 1] == "Lloyd iteration %d" % n, lines[i - 1]
            assert line.split()[1] == step, "an iteration keeps the step number"
            last.append((mse, value))
        else:
            step, n, last = line.split()[1], 0, []
            runs.append(last)
        mse = value
for it in runs:
    if lloyd_only:
        assert len(it) == cap, "%d iterations, not %d" % (len(it), cap)
        continue
    assert 1 <= len(it) <= cap, len(it)
    for j, (before, after) in enumerate(it):
        goes_on = after != 0 and (before - after) / after > eps
        if j < len(it) - 1:
            assert goes_on, "stopped late at iteration %d" % (j + 1)
        elif len(it) < cap:
            assert not goes_on, "stopped early at iteration %d" % (j + 1)
print(len(runs), sum(len(r) for r in runs))
EOF

for set in "$data"/*.csv; do
  name=$(basename "$set" .csv)
  LOBU_THREADS=3 "$run" --seed "$seed" --input "$set" --steps 6 --lloyd 4 --dump >"$tmp/$name.out" 2>"$tmp/err"
  rc=$?; check "$name: --lloyd 4: $(cat "$tmp/err")" $rc
  "$run" --seed "$seed" --input "$set" --steps 6 --lloyd 4 --dump --exhaustive >"$tmp/$name.ex" 2>&1
  cmp -s "$tmp/$name.out" "$tmp/$name.ex"
  check "$name: the index on three threads prints what the searches as written print" $?
  out=$(python3 "$tmp/rule.py" 0 4 exact "$tmp/$name.out" 2>&1)
  check "$name: six steps of four iterations each: $out" $(($? != 0))
  [ "$out" = "6 24" ]
  check "$name: 24 iterations: $out" $?
  LOBU_THREADS=3 "$run" --seed "$seed" --input "$set" --steps 7 --lloyd 100 --converge 0.001 --dump >"$tmp/$name.cv" 2>&1
  "$run" --seed "$seed" --input "$set" --steps 7 --lloyd 100 --converge 0.001 --dump --exhaustive >"$tmp/$name.cvx" 2>&1
  cmp -s "$tmp/$name.cv" "$tmp/$name.cvx"
  check "$name: --converge, indexed as written" $?
  out=$(python3 "$tmp/rule.py" 0.001 100 rule "$tmp/$name.cv" 2>&1)
  check "$name: the iterations stop by the rule: $out" $(($? != 0))
  out=$(python3 "$tmp/rule.py" 0.05 3 rule <("$run" --seed "$seed" --input "$set" --steps 7 --lloyd 3 --converge 0.05 --dump) 2>&1)
  check "$name: a coarse rule and a cap of 3: $out" $(($? != 0))
done
# The rule's gain is measured on the error after the iteration (a threshold that tells
# it from the error before), and --converge measures the squared error by itself: the
# same iterations without --dump as with it.
while read -r gseed gpoints gsteps eps want; do
  "$run" --seed "$gseed" --points "$gpoints" --steps "$gsteps" --converge "$eps" --dump >"$tmp/gain.out" 2>&1
  out=$(python3 "$tmp/rule.py" "$eps" 100 rule "$tmp/gain.out" 2>&1)
  check "--points $gpoints --converge $eps stops by the rule: $out" $(($? != 0))
  plain=$("$run" --seed "$gseed" --points "$gpoints" --steps "$gsteps" --converge "$eps" | grep -c '^Lloyd iteration')
  dumped=$(grep -c '^Lloyd iteration' "$tmp/gain.out")
  [ "$plain" -eq "$dumped" ] && [ "$dumped" -eq "$want" ]
  ok=$?; check "--points $gpoints --converge $eps: $plain iterations without --dump, $dumped with it, $want by the rule" $ok
done <<CASES
1 40 2 0.0126 6
1 40 2 0.001 7
CASES

# Without the new options nothing changes; --lloyd 0 adds the squared error only,
# and only to --dump.
"$run" --seed "$seed" --input "$data/ring.csv" --steps 5 --dump >"$tmp/plain.out"
! grep -q 'squared\|Lloyd' "$tmp/plain.out"
check "no squared error and no iterations without the options" $?
"$run" --seed "$seed" --input "$data/ring.csv" --steps 5 --dump --lloyd 0 >"$tmp/zero.out"
cmp -s "$tmp/plain.out" <(grep -v '^mean squared error ' "$tmp/zero.out")
check "--lloyd 0 is the plain run with a squared error line after each status line" $?
[ "$(grep -c '^mean squared error ' "$tmp/zero.out")" = 5 ]
check "five squared errors" $?
"$run" --seed "$seed" --input "$data/ring.csv" --steps 5 --lloyd 2 >"$tmp/nodump.out"
! grep -q 'squared' "$tmp/nodump.out" && [ "$(grep -c '^Lloyd iteration ' "$tmp/nodump.out")" = 10 ]
check "without --dump, iterations named and no squared error" $?
grep '^Step ' "$tmp/nodump.out" | cmp -s - <("$run" --seed "$seed" --input "$data/ring.csv" --steps 5 --lloyd 2 --dump | grep '^Step ')
check "and the same status lines as with it" $?

# Saved part-way through the iterations of a size and continued: the straight run.
common=(--seed "$seed" --points 900 --width 640 --height 480)
"$run" "${common[@]}" --steps 4 --lloyd 4 --save "$tmp/straight.lobu" >"$tmp/straight.out"
"$run" "${common[@]}" --steps 2 --lloyd 4 --save "$tmp/s2.lobu" >"$tmp/part.out"
"$run" --input "$tmp/s2.lobu" --steps 1 --lloyd 2 --save "$tmp/s3i2.lobu" >>"$tmp/part.out"
head -n 1 "$tmp/s3i2.lobu" | grep -qx '# lobu experiment 4' && grep -qx '# iteration 2' "$tmp/s3i2.lobu"
check "saved at the second iteration of step 3, as version 4" $?
"$run" --input "$tmp/s3i2.lobu" --steps 1 --lloyd 4 --save "$tmp/cont.lobu" >>"$tmp/part.out"
cmp -s "$tmp/straight.lobu" "$tmp/cont.lobu"
check "continued part-way through the iterations: the straight run, file for file" $?
cmp -s "$tmp/straight.out" "$tmp/part.out"
check "and the same lines printed" $?
# The same with the rule: step 3 cut after one iteration, then finished by the rule.
"$run" "${common[@]}" --steps 3 --lloyd 100 --converge 0.001 --save "$tmp/rule3.lobu" >/dev/null
"$run" "${common[@]}" --steps 2 --lloyd 100 --converge 0.001 --save "$tmp/r2.lobu" >/dev/null
"$run" --input "$tmp/r2.lobu" --steps 1 --lloyd 1 --save "$tmp/r3i1.lobu" >/dev/null
"$run" --input "$tmp/r3i1.lobu" --steps 0 --lloyd 100 --converge 0.001 --save "$tmp/r3.lobu" >"$tmp/r3.out"
cmp -s "$tmp/rule3.lobu" "$tmp/r3.lobu"
check "cut after one iteration and finished by the rule: the straight run, file for file" $?
grep -q '^Lloyd iteration 2$' "$tmp/r3.out"
check "the continued run counts on from the saved iteration" $?

# One frame a step and an iteration.
if "$run" --seed "$seed" --points 100 --steps 3 --lloyd 2 --gif "$tmp/a.gif" >/dev/null 2>"$tmp/err"; then
  [ "$(identify "$tmp/a.gif" 2>/dev/null | wc -l)" = 9 ]
  check "nine frames: three steps and six iterations" $?
elif grep -q 'no picture output' "$tmp/err"; then
  echo "skip: no picture output in this build"
else
  check "--gif with iterations: $(cat "$tmp/err")" 1
fi

# Refused values.
for bad in "--lloyd -1" "--lloyd x" "--lloyd 1000001" "--converge -0.1" "--converge x" "--converge nan"; do
  # shellcheck disable=SC2086
  "$run" --points 50 --steps 1 $bad >/dev/null 2>"$tmp/err"
  check "$bad refused with exit 2" $(($? != 2))
done

[ "$fails" -eq 0 ] && echo "all passed ($pass checks)"
exit "$fails"
