#!/usr/bin/env bash
# lobu-run --save and --input of a saved experiment: a run saved at step 5 and
# continued one step equals the run saved at step 6, file for file; the points of
# a saved file read as plain data; damaged files and misused options are refused;
# a save that cannot be written leaves the old file whole.
set -u
run=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"
seed=4242
echo "seed $seed"
common=(--seed "$seed" --points 700 --width 640 --height 480 --threshold 0.5)

"$run" "${common[@]}" --steps 5 --save "$tmp/a5.lobu" >/dev/null 2>"$tmp/err"
rc=$?; check "save at step 5: $(cat "$tmp/err")" $rc
"$run" "${common[@]}" --steps 6 --save "$tmp/a6.lobu" >"$tmp/a6.out" 2>"$tmp/err"
rc=$?; check "save at step 6: $(cat "$tmp/err")" $rc
"$run" --input "$tmp/a5.lobu" --steps 1 --save "$tmp/b6.lobu" >"$tmp/b6.out" 2>"$tmp/err"
rc=$?; check "continue one step: $(cat "$tmp/err")" $rc
cmp -s "$tmp/a6.lobu" "$tmp/b6.lobu"
check "step 5 continued one step is step 6, file for file" $?
[ "$(tail -n 1 "$tmp/a6.out")" = "$(cat "$tmp/b6.out")" ]
check "the continued step prints the step's status line" $?
# Standard input and the step limit as the default: on to step 12.
"$run" "${common[@]}" --steps 12 --save "$tmp/a12.lobu" >/dev/null 2>&1
"$run" --input - --save "$tmp/b12.lobu" <"$tmp/a5.lobu" >"$tmp/b12.out" 2>"$tmp/err"
rc=$?; check "continue from standard input: $(cat "$tmp/err")" $rc
cmp -s "$tmp/a12.lobu" "$tmp/b12.lobu"
check "continued to the step limit from standard input" $?
[ "$(grep -c '^Step ' "$tmp/b12.out")" -eq 7 ]
check "seven steps to the limit" $?
# A pipe read by name, as a shell's <(...) gives it: read once, whole.
"$run" --input <(cat "$tmp/a5.lobu") --steps 1 --save "$tmp/p6.lobu" >/dev/null 2>"$tmp/err"
rc=$?; check "continue through a named pipe: $(cat "$tmp/err")" $rc
cmp -s "$tmp/a6.lobu" "$tmp/p6.lobu"
check "continued through a named pipe is step 6, file for file" $?
grep -v '^#' "$tmp/a5.lobu" | head -n 50 >"$tmp/fifty.csv"
"$run" --seed "$seed" --input "$tmp/fifty.csv" --steps 2 --dump >"$tmp/file.out" 2>&1
"$run" --seed "$seed" --input <(cat "$tmp/fifty.csv") --steps 2 --dump >"$tmp/pipe.out" 2>&1
rc=$?; check "points through a named pipe: $(tail -n 1 "$tmp/pipe.out")" $rc
cmp -s "$tmp/file.out" "$tmp/pipe.out"
check "points through a named pipe run as from the file" $?

# The points are plain x,y lines behind # lines: a points run reads them as its input.
head -n 1 "$tmp/a5.lobu" | grep -qx '# lobu experiment 1'
check "the first line names the format and its version" $?
[ "$(grep -vc '^#' "$tmp/a5.lobu")" -eq 700 ]
check "one x,y line a point" $?
grep -v '^#' "$tmp/a5.lobu" >"$tmp/points.csv"
"$run" --seed "$seed" --width 640 --height 480 --threshold 0.5 --input "$tmp/points.csv" --steps 5 \
  --save "$tmp/p5.lobu" >/dev/null 2>&1
cmp -s "$tmp/a5.lobu" "$tmp/p5.lobu"
check "the saved points run as the seeded run did" $?

# Refusals: exit 2 with the file and the line; nothing written.
sed '1s/.*/# lobu experiment 9/' "$tmp/a5.lobu" >"$tmp/newer.lobu"
sed '8s/.*/# random x/' "$tmp/a5.lobu" >"$tmp/damaged.lobu"
head -c 9000 "$tmp/a5.lobu" >"$tmp/cut.lobu"
for c in "newer.lobu:1: written by a newer lobu (experiment version 9); this one reads up to version 5" \
  "damaged.lobu:8: '# random' holds 'x', not a whole number from 0 to 4294967295" \
  "cut.lobu:"; do
  f=${c%%:*}
  "$run" --input "$tmp/$f" --save "$tmp/out-$f" >/dev/null 2>"$tmp/err"
  check "$f refused with exit 2" $(($? != 2))
  grep -qF "lobu-run: $tmp/$c" "$tmp/err"
  rc=$?; check "$f: message names file and line: $(cat "$tmp/err")" $rc
  [ ! -e "$tmp/out-$f" ]
  check "$f: no output left" $?
done
for opt in "--points 10" "--max-steps 3" "--threshold 1" "--seed 1"; do
  # shellcheck disable=SC2086
  "$run" --input "$tmp/a5.lobu" $opt >/dev/null 2>"$tmp/err"
  check "$opt with a saved experiment refused" $(($? != 2))
done

# A save that cannot replace the file leaves it whole.
cp "$tmp/a5.lobu" "$tmp/keep.lobu"
mkdir "$tmp/ro" && cp "$tmp/a5.lobu" "$tmp/ro/keep.lobu" && chmod a-w "$tmp/ro"
if ! touch "$tmp/ro/probe" 2>/dev/null; then
  "$run" --input "$tmp/a5.lobu" --steps 1 --save "$tmp/ro/keep.lobu" >/dev/null 2>"$tmp/err"
  check "a save into a read-only folder fails" $(($? == 0))
  cmp -s "$tmp/keep.lobu" "$tmp/ro/keep.lobu"
  check "the old file is whole" $?
  [ "$(ls -A "$tmp/ro")" = "keep.lobu" ]
  check "no temporary file left" $?
else
  rm -f "$tmp/ro/probe"
  echo "skipped read-only folder check: folders are writable for this user"
fi

# A continued run's curve holds the steps it takes, from the one after the saved
# step, each row the straight run's.
"$run" --seed "$seed" --points 300 --steps 4 --save "$tmp/c4.lobu" >/dev/null 2>&1 &&
  "$run" --input "$tmp/c4.lobu" --steps 3 --curve "$tmp/c4.csv" >/dev/null 2>&1 &&
  "$run" --seed "$seed" --points 300 --steps 7 --curve "$tmp/c7.csv" >/dev/null 2>&1
rc=$?; check "curves of a continued and a straight run written (rc=$rc)" $rc
[ "$(grep -E '^[0-9]' "$tmp/c4.csv" | cut -d, -f1 | tr '\n' ' ')" = "5 6 7 " ] &&
  diff <(grep -E '^[5-7],' "$tmp/c7.csv" | cut -d, -f1-4) <(grep -E '^[0-9]' "$tmp/c4.csv" | cut -d, -f1-4) >/dev/null
check "the continued curve starts at the step after the saved one, as the README says: $(grep -E '^[0-9]' "$tmp/c4.csv" | cut -d, -f1 | tr '\n' ' ')" $?

[ "$fails" -eq 0 ] && echo "all passed"
exit "$fails"
