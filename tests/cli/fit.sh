#!/usr/bin/env bash
# lobu-run --input of data in its own units: coordinates around 5e6 metres with a
# span of 3e5 are fitted to the plotting area, and the errors fall step by step as
# on pixel data; --dump states the scale; --no-fit refuses them with a message;
# data that suits the area runs as it is.
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"
seed=31
echo "seed $seed"
python3 - "$seed" >"$tmp/metres.csv" <<'PY'
import random, sys
rnd = random.Random(int(sys.argv[1]))
print("easting,northing")
for _ in range(400):
    print("%.3f,%.3f" % (5.0e6 + 3.0e5 * rnd.random(), 4.8e6 + 1.5e5 * rnd.random()))
PY

"$run" --seed "$seed" --input "$tmp/metres.csv" --width 640 --height 480 --steps 7 --dump \
  --curve "$tmp/curve.csv" >"$tmp/out" 2>"$tmp/err"
rc=$?; check "fitted run: $(cat "$tmp/err")" $rc
head -n 1 "$tmp/curve.csv" | grep -q '^# fitted: pixels are the data.s units times [0-9.e-]*; divide the errors by it$'
rc=$?; check "the curve states the scale: $(head -n 1 "$tmp/curve.csv")" $rc
grep -q '^fit scale ' "$tmp/out"
check "--dump states the scale" $?
cp "$tmp/out" "$tmp/out7"
scale=$(sed -n 's/^fit scale \([^ ]*\) offset .*/\1/p' "$tmp/out7")
means=$(sed -n 's/^Step [0-9]* Nr.centroizi: [0-9]* eroare absoluta [0-9.]* eroare medie \([0-9.]*\)$/\1/p' "$tmp/out")
[ "$(wc -l <<<"$means")" -eq 7 ]
check "seven status lines" $?
awk 'NR > 1 && $1 >= prev { bad = 1 } { prev = $1 } END { exit bad }' <<<"$means"
rc=$?; check "the mean error falls at every step: $(tr '\n' ' ' <<<"$means")" $rc
awk '$1 >= 100000 { bad = 1 } END { exit bad }' <<<"$means"
check "no error at the searches' reach" $?

"$run" --seed "$seed" --input "$tmp/metres.csv" --no-fit --steps 1 >"$tmp/out" 2>"$tmp/err"
[ $? -eq 2 ] && [ ! -s "$tmp/out" ]
check "--no-fit refuses far points, nothing run" $?
grep -qF "lobu-run: $tmp/metres.csv: points 100000 or more apart are never linked to an entry" "$tmp/err"
rc=$?; check "--no-fit says why: $(cat "$tmp/err")" $rc
# The scale is saved with the experiment and stated again by the run that continues it.
"$run" --seed "$seed" --input "$tmp/metres.csv" --width 640 --height 480 --steps 4 --save "$tmp/s4.lobu" \
  >/dev/null 2>&1
fitline=$(sed -n '12p' "$tmp/s4.lobu")
[ "$(head -n 1 "$tmp/s4.lobu")" = "# lobu experiment 2" ] && [ "${fitline#\# fit "$scale" }" != "$fitline" ]
rc=$?; check "the saved file holds the scale ($scale): $fitline" $rc
"$run" --input "$tmp/s4.lobu" --steps 3 --dump --curve "$tmp/c4.csv" >"$tmp/out4" 2>"$tmp/err"
rc=$?; check "the saved run continues: $(cat "$tmp/err")" $rc
grep -q "^fit scale $scale offset " "$tmp/out4" && grep -q "^# fitted: .* times $scale;" "$tmp/c4.csv"
check "the continued run states the same scale" $?
diff <(grep -v '^fit' "$tmp/out7" | sed -n '/^Step 5 /,$p') <(grep -v '^fit' "$tmp/out4") >/dev/null
check "and steps on as the whole run did" $?

# A tiny cloud is fitted up to the area; so is data whose area no picture can hold.
python3 - "$seed" "$tmp" <<'PY'
import random, sys
rnd = random.Random(int(sys.argv[1]))
with open(sys.argv[2] + "/tiny.csv", "w") as f:
    for _ in range(200):
        f.write("%.6f,%.6f\n" % (3.0 + 0.002 * rnd.random(), 2.0 + 0.001 * rnd.random()))
# 300 by 200 pixels, but 2.5e6 from the origin: wider than any picture.
with open(sys.argv[2] + "/far.csv", "w") as f:
    for _ in range(200):
        f.write("%.2f,%.2f\n" % (2.5e6 + 300 * rnd.random(), 40 + 200 * rnd.random()))
PY
for c in tiny far; do
  "$run" --seed "$seed" --input "$tmp/$c.csv" --steps 6 --dump >"$tmp/out" 2>"$tmp/err"
  rc=$?; check "$c: runs: $(cat "$tmp/err")" $rc
  grep -q '^fit scale ' "$tmp/out"
  check "$c: fitted" $?
  # Fitted onto the default 100 by 100, the centroids spread over it.
  awk '$1 == "centroid" && ($3 < 5 || $3 > 95 || $4 < 5 || $4 > 95) { bad = 1 }
       $1 == "centroid" { n++ } END { exit bad || n < 32 }' "$tmp/out"
  check "$c: the codebook lies in the area" $?
done

# An area without room to fit data onto is refused before the run: its fit would
# take every point onto one spot, at a scale no saved file could hold.
printf '1000,2000\n3000,500\n1500,1500\n2500,100\n' >"$tmp/far4.csv"
for area in "0 50" "50 0" "0 -20"; do
  set -- $area
  rm -f "$tmp/s1.lobu"
  "$run" --input "$tmp/far4.csv" --seed 1 --width "$1" --height "$2" --steps 1 --save "$tmp/s1.lobu" \
    >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] && [ ! -s "$tmp/out" ] && [ ! -e "$tmp/s1.lobu" ] &&
    grep -qxF "lobu-run: $tmp/far4.csv: points lie outside the plotting area, and a plotting area of $1 x $2 pixels has no room to fit them; give --width and --height of 1 or more" "$tmp/err"
  rc=$?; check "a fit onto $1 x $2 is refused before the run (rc=$rc): $(cat "$tmp/err")" $rc
done

# Pixel data inside the area: no scale, the same run with or without --no-fit.
printf '10,20\n30,40\n50,5\n70,66\n' >"$tmp/pixels.csv"
"$run" --seed 1 --input "$tmp/pixels.csv" --steps 3 --dump >"$tmp/a" 2>&1
"$run" --seed 1 --input "$tmp/pixels.csv" --steps 3 --dump --no-fit >"$tmp/b" 2>&1
cmp -s "$tmp/a" "$tmp/b" && ! grep -q '^fit' "$tmp/a"
check "data that suits the area runs as it is" $?

[ "$fails" -eq 0 ] && echo "all passed"
exit "$fails"
