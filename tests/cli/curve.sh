#!/usr/bin/env bash
# lobu-run --curve: the CSV holds the numbers the status lines show, with the
# hexagon optimum beside them, then each row's iteration, squared error, SNR and
# rate; SVG and PNG are drawn; and every output path
# (--curve, --png, --svg) that cannot be written is refused before any step.
set -u
run=$1
tmp=$(mktemp -d)
trap 'chmod -R u+w "$tmp"; rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

# The CSV against the status lines of the same run: seed width height points steps threshold.
while read -r seed w h n k t; do
  "$run" --seed "$seed" --width "$w" --height "$h" --points "$n" --steps "$k" --threshold "$t" \
    --curve "$tmp/c.csv" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  check "curve run $seed $w $h $n $k exits 0 (rc=$rc): $(cat "$tmp/err")" $rc
  python3 - "$tmp/out" "$tmp/c.csv" "$w" "$h" "$n" "$k" <<'PY'
import math, re, sys
out, csv = sys.argv[1], sys.argv[2]
w, h, n, k = map(int, sys.argv[3:])
status = [l for l in open(out).read().splitlines() if l.startswith("Step ")]
rows = open(csv).read().splitlines()
errors = []
if rows[0] != "step,entries,total_error,mean_error,optimum,iteration,mean_squared_error,snr_db,rate":
    errors.append("header %r" % rows[0])
rows = [r.split(",") for r in rows[1:]]
if len(rows) != k or len(status) != k:
    errors.append("%d rows, %d status lines, %d steps" % (len(rows), len(status), k))
area = abs(w * h)
for line, row in zip(status, rows):
    m = re.fullmatch(r"Step (\d+) Nr\.centroizi: (\d+) eroare absoluta (\S+) eroare medie (\S+)", line)
    step, entries = int(row[0]), int(row[1])
    total, mean, optimum = float(row[2]), float(row[3]), float(row[4])
    # The status line prints the same doubles with %lf.
    if (int(m[1]), int(m[2]), m[3], m[4]) != (step, entries, "%f" % total, "%f" % mean):
        errors.append("row %r against %r" % (row, line))
    # Full precision: the mean is the total over the points to the last bit.
    if mean != total / n:
        errors.append("mean %r is not total %r / %d" % (mean, total, n))
    if optimum != 0.3772 * math.sqrt(area / entries):
        errors.append("optimum %r for area %d, K %d" % (optimum, area, entries))
for e in errors[:10]:
    print("FAIL:", e)
sys.exit(1 if errors else 0)
PY
  check "CSV matches the status lines for $seed $w $h $n $k $t" $?
done <<'CASES'
7 640 400 2000 9 -1
3 300 -12 50 5 1e300
1700000000 1 1 10 6 0.5
CASES

# Steps and Lloyd iterations: a row each, in the order run, with the squared error
# --dump prints, the SNR against the first step's squared error as computed here, and
# the rate. A squared error of 0 (as many entries as points) has no finite SNR: "inf".
while read -r seed n k lloyd; do
  "$run" --seed "$seed" --points "$n" --steps "$k" --lloyd "$lloyd" --dump \
    --curve "$tmp/it.csv" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  check "iterated curve run $seed $n $k $lloyd exits 0 (rc=$rc): $(cat "$tmp/err")" $rc
  python3 - "$tmp/out" "$tmp/it.csv" "$k" "$lloyd" <<'PY'
import math, sys
out, csv = sys.argv[1], sys.argv[2]
k, lloyd = map(int, sys.argv[3:])
lines = open(out).read().splitlines()
# What --dump says of each step and iteration, in order.
runs, it = [], 0
for i, l in enumerate(lines):
    if l.startswith("Lloyd iteration "):
        it = int(l.split()[2])
    elif l.startswith("Step "):
        f = l.split()
        step = int(f[1])
        if not runs or runs[-1][0] != step:
            it = 0
        runs.append((step, int(f[3]), f[6], f[9], it, lines[i + 1]))
rows = open(csv).read().splitlines()
errors = []
if rows[0] != "step,entries,total_error,mean_error,optimum,iteration,mean_squared_error,snr_db,rate":
    errors.append("header %r" % rows[0])
rows = [r.split(",") for r in rows[1:]]
if len(rows) != len(runs) or len(rows) != k * (1 + lloyd):
    errors.append("%d rows, %d dumped, %d steps of %d iterations" % (len(rows), len(runs), k, lloyd))
variance = float(rows[0][6])
for (step, entries, total, mean, it, squared), row in zip(runs, rows):
    if (int(row[0]), int(row[1]), "%f" % float(row[2]), "%f" % float(row[3])) != (step, entries, total, mean):
        errors.append("row %r against step %d" % (row, step))
    if int(row[5]) != it or squared != "mean squared error " + row[6]:
        errors.append("row %r against iteration %d, %r" % (row, it, squared))
    mse = float(row[6])
    snr = "inf" if mse == 0 else repr(10 * math.log10(variance / mse))
    if mse != 0 and float(row[7]) != float(snr) or mse == 0 and row[7] != "inf":
        errors.append("snr %r, computed %s" % (row[7], snr))
    if float(row[8]) != math.log2(entries) / 2:
        errors.append("rate %r for K %d" % (row[8], entries))
if rows and (rows[0][1], rows[0][5], rows[0][7]) != ("1", "0", "0"):
    errors.append("the first step's row %r is not the variance's own" % rows[0])
for e in errors[:10]:
    print("FAIL:", e)
sys.exit(1 if errors else 0)
PY
  check "iterated CSV matches --dump and the SNR computed here for $seed $n $k $lloyd" $?
done <<'CASES'
3 200 5 2
11 16 6 1
CASES
grep -q ',inf,' "$tmp/it.csv"
check "every point its own entry: SNR inf" $?

"$run" --seed 7 --steps 0 --curve "$tmp/empty.csv" >/dev/null 2>&1
check "zero steps exit 0" $?
[ "$(cat "$tmp/empty.csv")" = "step,entries,total_error,mean_error,optimum,iteration,mean_squared_error,snr_db,rate" ]
check "zero steps: the header alone" $?

# The pictures: written, of the size they are drawn for, the title as text in the SVG.
"$run" --seed 7 --width 640 --height 400 --points 2000 --steps 9 \
  --curve "$tmp/c.svg" >/dev/null 2>"$tmp/err" && "$run" --seed 7 --width 640 --height 400 \
  --points 2000 --steps 9 --curve "$tmp/C.PNG" >/dev/null 2>>"$tmp/err"
ok=$? # before the message's expansion resets $?
check "curve pictures exit 0: $(cat "$tmp/err")" $ok
[ ! -s "$tmp/err" ]
check "nothing on standard error" $?
[ "$(identify -format '%m %w %h' "$tmp/C.PNG" 2>/dev/null)" = "PNG 800 500" ]
check "the PNG is an 800 x 500 image" $?
python3 - "$tmp/c.svg" <<'PY'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
text = " ".join(t for t in root.itertext())
missing = [s for s in ("Mean error against codebook size", "codebook size K", "mean error (pixels",
                       "2000 points on 640", "0.3772", "256") if s not in text]
if missing:
    print("FAIL: the SVG lacks", missing)
sys.exit(1 if missing else 0)
PY
check "the SVG holds the title, axis titles, legend and tick labels as text" $?

# Paths that cannot be written: a message naming the path, exit 2, no step run,
# no file left behind.
mkdir -p "$tmp/dir" "$tmp/ro"
chmod a-w "$tmp/ro"
bad=("$tmp/no/such/dir/x" "$tmp/dir")
[ "$(id -u)" -ne 0 ] && bad+=("$tmp/ro/x") # root writes anywhere
for path in "${bad[@]}"; do
  for opt in "--curve .csv" "--curve .svg" "--curve .png" "--png .png" "--svg .svg"; do
    set -- $opt
    file=$path$2
    [ "$path" = "$tmp/dir" ] && { mkdir -p "$file"; }
    "$run" --seed 1 --steps 2 "$1" "$file" >"$tmp/out" 2>"$tmp/err"
    rc=$?
    [ $rc -eq 2 ] && grep -qF "cannot write $file" "$tmp/err" && [ ! -s "$tmp/out" ]
    ok=$?
    check "$1 $file refused before any step (rc=$rc): $(cat "$tmp/err")" $ok
  done
done
"$run" --seed 1 --steps 2 --png "$tmp/same.png" --curve "$tmp/same.png" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 2 ] && grep -qF "cannot write $tmp/same.png" "$tmp/err" && [ ! -s "$tmp/out" ] && [ ! -e "$tmp/same.png" ]
check "one file for two outputs refused (rc=$rc)" $?
# A later refusal (the dialog's) leaves no empty file behind and an existing file untouched.
echo "kept" >"$tmp/old.csv"
"$run" --seed 1 --points 1 --curve "$tmp/old.csv" --png "$tmp/new.png" >/dev/null 2>&1
rc=$?
[ $rc -eq 2 ] && [ "$(cat "$tmp/old.csv")" = "kept" ] && [ ! -e "$tmp/new.png" ]
check "refused parameters: old file kept, new file not left (rc=$rc)" $?

# Extensions other than .svg, .png and .csv: refused up front.
for name in x.txt x x.csv.bak "dir.csv/x" .; do
  "$run" --seed 1 --steps 2 --curve "$tmp/$name" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] && grep -q "curve" "$tmp/err" && [ ! -s "$tmp/out" ] && [ ! -e "$tmp/$name" -o "$name" = . ]
  check "--curve $name refused (rc=$rc)" $?
done

[ $fails -eq 0 ] && echo "curve: all checks passed"
exit $((fails != 0))
