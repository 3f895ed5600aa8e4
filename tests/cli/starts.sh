#!/usr/bin/env bash
# lobu-run --init and --distribution: a start dumped as it is with --steps 0, its
# entries points of the data; the steps split it; a started or distributed run
# saved and continued equals the straight run, file for file; the defaults are the
# runs without the options, byte for byte; misused options are refused.
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"
seed=2718
echo "seed $seed"

# The defaults change nothing.
"$run" --seed "$seed" --points 200 --steps 6 --dump --save "$tmp/plain.lobu" >"$tmp/plain.out"
"$run" --seed "$seed" --points 200 --steps 6 --dump --init split --distribution uniform \
  --save "$tmp/split.lobu" >"$tmp/split.out"
cmp -s "$tmp/plain.out" "$tmp/split.out" && cmp -s "$tmp/plain.lobu" "$tmp/split.lobu"
check "--init split --distribution uniform is the run without them" $?
head -1 "$tmp/split.lobu" | grep -qx '# lobu experiment 1'; check "a classic run is saved as version 1" $?

# A start with --steps 0: step 0, K entries, each at a point of the data.
for init in random kmeans++; do
  "$run" --seed "$seed" --points 50 --init "$init" --codebook 5 --steps 0 --dump --save "$tmp/s.lobu" >"$tmp/s.out" 2>"$tmp/err"
  rc=$?; check "--init $init --steps 0: $(cat "$tmp/err")" $rc
  head -1 "$tmp/s.out" | grep -q '^Step 0 Nr.centroizi: 5 '; check "$init: the start's status line" $?
  [ "$(grep -c '^centroid ' "$tmp/s.out")" -eq 5 ]; check "$init: five entries dumped" $?
  grep -E '^[0-9]' "$tmp/s.lobu" | tr ',' ' ' | sort -u >"$tmp/points"
  grep '^centroid ' "$tmp/s.out" | cut -d' ' -f3,4 | sort -u >"$tmp/entries"
  [ "$(comm -13 "$tmp/points" "$tmp/entries" | wc -l)" -eq 0 ] && [ "$(wc -l <"$tmp/entries")" -eq 5 ]
  check "$init: the entries are five different points of the data" $?
  grep -qx "# start $init 5" "$tmp/s.lobu"; check "$init: the file keeps the start" $?
  # The next steps split K entries: 10, then 20.
  "$run" --seed "$seed" --points 50 --init "$init" --codebook 5 --steps 2 >"$tmp/s2.out"
  [ "$(cut -d' ' -f4 "$tmp/s2.out" | tr '\n' ' ')" = "5 10 20 " ]; check "$init: the steps double K" $?
done
# A start's SNR is measured against the variance the first step would have measured.
"$run" --seed "$seed" --points 300 --init kmeans++ --codebook 4 --steps 1 --curve "$tmp/k.csv" >/dev/null
"$run" --seed "$seed" --points 300 --steps 1 --curve "$tmp/s.csv" >/dev/null
[ -n "$(sed -n 2p "$tmp/k.csv" | cut -d, -f8)" ] && [ "$(sed -n 2p "$tmp/k.csv" | cut -d, -f8)" != inf ]
check "the start's row has its SNR: $(sed -n 2p "$tmp/k.csv")" $?
v_start=$(awk -F, 'NR == 2 { print $7 * 10 ^ ($8 / 10) }' "$tmp/k.csv")
v_split=$(awk -F, 'NR == 2 { print $7 }' "$tmp/s.csv")
awk -v a="$v_start" -v b="$v_split" 'BEGIN { exit !(a / b > 0.999999 && a / b < 1.000001) }'
check "against the first step's squared error ($v_start, $v_split)" $?

# K from 1 to the number of points.
"$run" --seed "$seed" --points 50 --init kmeans++ --codebook 1 --steps 0 >/dev/null; check "--codebook 1" $?
"$run" --seed "$seed" --points 50 --init random --codebook 50 --steps 0 --dump >"$tmp/all.out"
check "--codebook as many as the points" $?
grep -q 'eroare absoluta 0.000000 ' "$tmp/all.out"; check "an entry on every point leaves no error" $?

# Saved anywhere and continued: the straight run, file for file (Lloyd iterations too).
for opts in "--distribution gaussians:4:0.05 --init kmeans++ --codebook 3" \
  "--distribution annulus --init random --codebook 4 --lloyd 2" "--distribution e-shape" \
  "--distribution ar1:0.8 --init kmeans++ --codebook 2" "--distribution laplacian --lloyd 1"; do
  # shellcheck disable=SC2086
  "$run" --seed "$seed" --points 300 --width 320 --height 200 $opts --steps 4 --save "$tmp/a4.lobu" >/dev/null 2>"$tmp/err"
  rc=$?; check "[$opts] four steps: $(cat "$tmp/err")" $rc
  # shellcheck disable=SC2086
  "$run" --seed "$seed" --points 300 --width 320 --height 200 $opts --steps 1 --save "$tmp/a1.lobu" >/dev/null
  lloyd=$(echo "$opts" | grep -o -- '--lloyd [0-9]*')
  # shellcheck disable=SC2086
  "$run" --input "$tmp/a1.lobu" --steps 3 $lloyd --save "$tmp/b4.lobu" >/dev/null 2>"$tmp/err"
  rc=$?; check "[$opts] continued: $(cat "$tmp/err")" $rc
  cmp -s "$tmp/a4.lobu" "$tmp/b4.lobu"; check "[$opts] saved at step 1 and continued is the straight run" $?
  head -1 "$tmp/a4.lobu" | grep -qx '# lobu experiment 5'; check "[$opts] saved as version 5" $?
done
grep -qx '# distribution laplacian:0.08' "$tmp/a4.lobu"; check "the distribution is saved with its parameters" $?

# The split's offset and direction: the defaults are the classic run; a fixed
# direction draws nothing, so the random source stands still across the steps; saved
# and continued as the straight run.
"$run" --seed "$seed" --points 200 --steps 6 --dump --split-offset 1 --split-direction random --save "$tmp/d.lobu" >"$tmp/d.out"
cmp -s "$tmp/plain.out" "$tmp/d.out" && cmp -s "$tmp/plain.lobu" "$tmp/d.lobu"; check "--split-offset 1 --split-direction random is the classic run" $?
"$run" --seed "$seed" --points 200 --steps 0 --split-direction fixed --save "$tmp/f0.lobu" >/dev/null
"$run" --seed "$seed" --points 200 --steps 4 --split-direction fixed --split-offset 2.5 --save "$tmp/f4.lobu" >/dev/null
[ "$(grep '^# random ' "$tmp/f0.lobu")" = "$(grep '^# random ' "$tmp/f4.lobu")" ]
rc=$?; check "a fixed direction draws nothing: $(grep -h '^# random ' "$tmp/f0.lobu" "$tmp/f4.lobu" | tr '\n' ' ')" $rc
grep -qx '# split 2.5 fixed' "$tmp/f4.lobu"; check "the file keeps a fixed split" $?
"$run" --seed "$seed" --points 200 --steps 5 --split-offset 3 --save "$tmp/o5.lobu" >/dev/null
"$run" --seed "$seed" --points 200 --steps 2 --split-offset 3 --save "$tmp/o2.lobu" >/dev/null
"$run" --input "$tmp/o2.lobu" --steps 3 --save "$tmp/o5b.lobu" >/dev/null
cmp -s "$tmp/o5.lobu" "$tmp/o5b.lobu"; check "a split offset saved and continued is the straight run" $?
grep -qx '# split 3 random' "$tmp/o5.lobu"; check "the file keeps the split" $?

# Refused, with a message: exit 2 and nothing run.
for args in "--codebook 3" "--init random" "--init kmeans++ --codebook 0" "--init split --codebook 2" \
  "--init hand --codebook 2" "--init kmeans --codebook 2" "--distribution normal" "--distribution ar1:1.5" \
  "--distribution gaussians:2:0.1:3" "--points 10 --init random --codebook 11" \
  "--input $tmp/plain.lobu --distribution annulus" "--split-offset 0" "--split-offset -1" "--split-offset x" \
  "--split-direction up"; do
  # shellcheck disable=SC2086
  "$run" --seed 1 $args --steps 0 >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ "$rc" -eq 2 ] && [ -s "$tmp/err" ] && [ ! -s "$tmp/out" ]
  check "[$args] refused with exit 2 and a message (got $rc: $(head -1 "$tmp/err"))" $?
done

[ "$fails" -eq 0 ] && echo "all passed"
exit "$fails"
