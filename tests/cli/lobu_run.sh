#!/usr/bin/env bash
# lobu-run's interface: output against an independent model, exit codes, messages.
set -u
run=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

# Bit-for-bit against the model: seed width height points max-steps threshold steps.
while read -r seed w h n m t k; do
  "$run" --seed "$seed" --width "$w" --height "$h" --points "$n" --max-steps "$m" --threshold "$t" \
    --steps "$k" --dump >"$tmp/got" 2>"$tmp/err"
  rc=$?
  python3 "$here/reference_model.py" "$seed" "$w" "$h" "$n" "$m" "$t" "$k" 1 >"$tmp/want"
  cmp -s "$tmp/got" "$tmp/want"; same=$?
  [ $same -ne 0 ] && diff "$tmp/got" "$tmp/want" | head -5
  check "model seed=$seed w=$w h=$h n=$n m=$m t=$t k=$k (rc=$rc)" $(( rc != 0 || same != 0 ))
done <<'CASES'
1 640 400 64 12 -1 8
0 100 100 2 1 -1 5
4294967295 1 1 10 3 0.5 6
1700000000 800 600 200 4 30 7
7 300 -12 50 100 -1 5
12345 0 50 33 2 1e300 4
CASES

# Defaults: 64 points, step limit 12, no threshold, and as many steps as the limit.
"$run" --seed 3 >"$tmp/got" 2>/dev/null
python3 "$here/reference_model.py" 3 100 100 64 12 -1 12 0 >"$tmp/want"
cmp -s "$tmp/got" "$tmp/want"; check "defaults" $?
grep -c '^Step ' "$tmp/got" | grep -qx 12; check "twelve status lines by default" $?

# Values the dialog refuses: its own message on standard error after the option it
# refused, exit 2, nothing on stdout.
while IFS='|' read -r args message; do
  # shellcheck disable=SC2086
  "$run" --seed 1 $args >"$tmp/out" 2>"$tmp/err"
  rc=$?
  check "refused [$args] exits 2 (got $rc)" $(( rc != 2 ))
  grep -qxF "lobu-run: $message" "$tmp/err"; check "refused [$args] says 'lobu-run: $message' (got '$(cat "$tmp/err")')" $?
  [ ! -s "$tmp/out" ]; check "refused [$args] prints nothing on stdout" $?
done <<'CASES'
--points 1|--points: Please enter an integer between 2 and 10000.
--points 10001|--points: Please enter an integer between 2 and 10000.
--points 12abc|--points: Please enter an integer.
--max-steps 0|--max-steps: Please enter an integer between 1 and 100.
--threshold 0,5|--threshold: Please enter a number.
--points x --max-steps 0|--points: Please enter an integer.
--points 5 --max-steps 101|--max-steps: Please enter an integer between 1 and 100.
CASES

# --version: the project's version, the one CMake gives the build.
want_version=$(sed -n 's/^project(lobu VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
"$run" --version >"$tmp/out" 2>"$tmp/err"
check "--version exits 0" $?
[ -n "$want_version" ] && [ "$(cat "$tmp/out")" = "lobu-run $want_version" ]
rc=$?; check "--version prints 'lobu-run $want_version' (got '$(cat "$tmp/out")')" $rc
# --help: the usage and a line for every option, on stdout; exit 0.
"$run" --help >"$tmp/out" 2>"$tmp/err"
check "--help exits 0" $?
head -1 "$tmp/out" | grep -q '^usage: lobu-run '; check "--help starts with the usage" $?
for opt in --seed --width --height --points --max-steps --threshold --steps --dump --exhaustive \
  --svg --png --curve --input --cells --help --version; do
  grep -qE -- "^  $opt([ ,]|\$)" "$tmp/out"; check "--help has a line for $opt" $?
done

# Malformed command lines: a clear message, exit 2.
for args in "--bogus" "--seed" "--seed -1" "--seed 4294967296" "--width abc" "--steps 1.5" "--height -21" "--dump=1" "--version=1"; do
  # shellcheck disable=SC2086
  "$run" $args >/dev/null 2>"$tmp/err"
  rc=$?
  check "malformed [$args] exits 2 (got $rc)" $(( rc != 2 ))
  [ -s "$tmp/err" ]; check "malformed [$args] explains" $?
done

"$run" --seed=9 --points=5 --steps=0 >"$tmp/out" 2>&1
check "--opt=value form and zero steps" $(( $? != 0 ))
[ ! -s "$tmp/out" ]; check "zero steps print nothing" $?

"$run" --seed 5 --steps 3 --exhaustive >"$tmp/a" && "$run" --seed 5 --steps 3 >"$tmp/b"
cmp -s "$tmp/a" "$tmp/b"; check "--exhaustive gives the same results" $?

echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
