#!/usr/bin/env bash
# The example data sets: tools/make-data.py makes the committed files byte for
# byte, and each set, and Anscombe's quartet beside them, opens and runs in
# lobu-run as it is (pixels of its own area, no fit), its error falling.
set -u
run=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$here/../lib/check.bash"

python3 "$root/tools/make-data.py" "$tmp/made"
check "make-data.py runs" $?
for set in clusters gradient moons ring; do
  cmp -s "$tmp/made/$set.csv" "$root/data/$set.csv"
  check "$set: made again byte for byte" $?
done
[ "$(ls "$tmp/made" | wc -l)" -eq 4 ]
check "four sets made" $?
python3 "$root/tools/make-signals.py" "$tmp/signals"
check "make-signals.py runs" $?
for signal in landscape.pgm tune.wav; do
  cmp -s "$tmp/signals/$signal" "$root/data/$signal"
  check "$signal: made again byte for byte" $?
done
# The example signals open and run as they are, their error falling.
for signal in landscape.pgm tune.wav; do
  "$run" --seed 7 --input "$root/data/$signal" --steps 5 --dump >"$tmp/out" 2>"$tmp/err"
  rc=$?; check "$signal: runs: $(cat "$tmp/err")" $rc
  means=$(sed -n 's/^Step [0-9]* Nr.centroizi: [0-9]* eroare absoluta [0-9.]* eroare medie \([0-9.]*\)$/\1/p' "$tmp/out")
  awk 'NR > 2 && $1 >= prev { bad = 1 } { prev = $1 } END { exit bad || NR != 5 }' <<<"$means"
  rc=$?; check "$signal: five steps, the mean error falling after the first split: $(tr '\n' ' ' <<<"$means")" $rc
done

for file in "$root"/data/clusters.csv "$root"/data/gradient.csv "$root"/data/moons.csv \
  "$root"/data/ring.csv "$root"/docs/anscombe.csv; do
  set=$(basename "$file" .csv)
  "$run" --seed 7 --input "$file" --steps 5 --dump >"$tmp/out" 2>"$tmp/err"
  rc=$?; check "$set: runs: $(cat "$tmp/err")" $rc
  ! grep -q '^fit' "$tmp/out"
  check "$set: runs as it is" $?
  means=$(sed -n 's/^Step [0-9]* Nr.centroizi: [0-9]* eroare absoluta [0-9.]* eroare medie \([0-9.]*\)$/\1/p' "$tmp/out")
  [ "$(wc -l <<<"$means")" -eq 5 ] && awk 'NR > 1 && $1 >= prev { bad = 1 } { prev = $1 } END { exit bad }' <<<"$means"
  rc=$?; check "$set: five steps, the mean error falling: $(tr '\n' ' ' <<<"$means")" $rc
done

[ "$fails" -eq 0 ] && echo "all passed"
exit "$fails"
