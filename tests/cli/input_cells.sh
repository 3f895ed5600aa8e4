#!/usr/bin/env bash
# lobu-run --input and --cells: a file of points runs exactly as the seeded run
# with the same points; bad files are refused by line; the cells picture tints each
# pixel by the nearest entry of its centre.
set -u
run=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

# The points seed 99 draws for a 300 by 200 area, written with full precision.
python3 - "$here" 99 300 200 500 >"$tmp/points.csv" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from reference_model import Rand, f32
seed, w, h, n = map(int, sys.argv[2:])
rnd = Rand()
rnd.seed(seed)
print("# seed %d, %d by %d" % (seed, w, h))
print("x,y")
for _ in range(n):
    x = f32(w * rnd.next() / 32767.0)
    y = f32(h * rnd.next() / 32767.0)
    print("%.9g,%.9g" % (x, y))
PY

"$run" --seed 99 --width 300 --height 200 --points 500 --steps 7 --dump >"$tmp/seeded" 2>"$tmp/err"
rc=$?; check "seeded run: $(cat "$tmp/err")" $rc
"$run" --seed 99 --width 300 --height 200 --input "$tmp/points.csv" --steps 7 --dump >"$tmp/got" 2>"$tmp/err"
rc=$?; check "input run: $(cat "$tmp/err")" $rc
cmp -s "$tmp/seeded" "$tmp/got"
check "the seeded run's points from a file give the seeded run's dump" $?
grep -q '^Step 7 Nr.centroizi: 64 ' "$tmp/got"
check "seven steps ran" $?

# Blanks, CRLF, comments, standard input and the fitted area change nothing either.
sed -e 's/,/ \t /' -e 's/$/\r/' -e '3i\   # a comment line' "$tmp/points.csv" |
  "$run" --seed 99 --input - --steps 7 --dump >"$tmp/got" 2>"$tmp/err"
rc=$?; check "standard input run: $(cat "$tmp/err")" $rc
cmp -s "$tmp/seeded" "$tmp/got"
check "blanks, CRLF and standard input give the same dump" $?

# A locale with a decimal comma (compiled privately) changes neither reading nor output.
mkdir -p "$tmp/locale"
if localedef -i de_DE -f UTF-8 "$tmp/locale/de_DE.UTF-8" 2>/dev/null; then
  [ "$(LOCPATH="$tmp/locale" LC_ALL=de_DE.UTF-8 bash -c 'printf "%.1f" 2,5')" = "2,5" ]
  check "the private locale has a decimal comma" $?
  LOCPATH="$tmp/locale" LC_ALL=de_DE.UTF-8 "$run" --seed 99 --width 300 --height 200 \
    --input "$tmp/points.csv" --steps 7 --dump --svg "$tmp/de.svg" >"$tmp/got" 2>"$tmp/err"
  rc=$?; check "decimal-comma locale run: $(cat "$tmp/err")" $rc
  cmp -s "$tmp/seeded" "$tmp/got"
  check "a decimal-comma locale changes nothing" $?
  "$run" --seed 99 --width 300 --height 200 --input "$tmp/points.csv" --steps 7 --svg "$tmp/c.svg" \
    >/dev/null 2>&1
  cmp -s "$tmp/c.svg" "$tmp/de.svg"
  check "nor the picture" $?
else
  echo "FAIL: localedef could not build de_DE.UTF-8 (is the locales package installed?)"
  fails=$((fails + 1))
fi

# Bad files: the file and the line, exit 2, nothing run.
printf 'x,y\n1,2\n3\n' >"$tmp/short.csv"
printf '1,2\n# fine\n4,inf\n' >"$tmp/inf.csv"
printf '' >"$tmp/empty.csv"
printf 'x,y\n\n' >"$tmp/header.csv"
printf '1e39 1\n' >"$tmp/big.csv"
while IFS='|' read -r file message; do
  "$run" --seed 1 --input "$tmp/$file" --png "$tmp/never.png" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ]; check "$file: exit 2, not $rc" $?
  [ "$(cat "$tmp/err")" = "lobu-run: $tmp/$file:$message" ]
  rc=$?; check "$file: message '$(cat "$tmp/err")'" $rc
  [ ! -s "$tmp/out" ] && [ ! -e "$tmp/never.png" ]; check "$file: nothing run" $?
done <<'CASES'
short.csv|3: expected two numbers, x and y, not '3'
inf.csv|3: 'inf' is not a finite number in single precision
empty.csv|1: no points in the file
header.csv|3: no points after the header
big.csv|1: '1e39' is not a finite number in single precision
CASES
printf '1,2\nx\n' | "$run" --input - >/dev/null 2>"$tmp/err"
[ $? -eq 2 ] && [ "$(cat "$tmp/err")" = "lobu-run: standard input:2: expected two numbers, x and y, not 'x'" ]
rc=$?; check "standard input is named: $(cat "$tmp/err")" $rc
"$run" --input "$tmp/missing.csv" >/dev/null 2>"$tmp/err"
[ $? -eq 2 ] && grep -q "^lobu-run: cannot read $tmp/missing.csv: No such file or directory$" "$tmp/err"
rc=$?; check "a missing file: $(cat "$tmp/err")" $rc
"$run" --input "$tmp/locale" >/dev/null 2>"$tmp/err"
[ $? -eq 2 ] && grep -q "^lobu-run: cannot read $tmp/locale: Is a directory$" "$tmp/err"
rc=$?; check "a folder: $(cat "$tmp/err")" $rc
"$run" --input "$tmp/points.csv" --points 10 >/dev/null 2>"$tmp/err"
[ $? -eq 2 ] && grep -q -- '--points and --input exclude each other' "$tmp/err"
check "--points with --input refused" $?
"$run" --cells >/dev/null 2>"$tmp/err"
[ $? -eq 2 ] && grep -q -- '--cells tints a picture' "$tmp/err"
check "--cells without a picture refused" $?

# More points than the window's dialog allows, and the area fitted to them.
python3 -c '
for i in range(12000): print(i % 150 + 0.25, i // 150 + 1.5)' >"$tmp/many.txt"
"$run" --seed 5 --input "$tmp/many.txt" --steps 1 --png "$tmp/many.png" >"$tmp/out" 2>"$tmp/err"
rc=$?; check "12000 points from a file: $(cat "$tmp/err")" $rc
[ "$(identify -format '%w %h' "$tmp/many.png" 2>/dev/null)" = "150 100" ]
rc=$?; check "the area fitted to the points: 150 by 80 plus the status strip, not $(identify -format '%w %h' "$tmp/many.png")" $rc
# Cells: every tinted pixel has the colour of its centre's exhaustive nearest entry;
# no codebook, no tint.
printf 'x,y\n' >"$tmp/ties.csv"
for p in "4 4" "4 36" "36 4" "36 36" "20 20" "20 21" "12 28" "28 12" "12.5 12" "28 28.5"; do
  echo "$p" >>"$tmp/ties.csv"
done
"$run" --seed 3 --width 41 --height 40 --input "$tmp/ties.csv" --steps 3 --dump \
  --png "$tmp/cells.png" --svg "$tmp/cells.svg" --cells >"$tmp/out" 2>"$tmp/err"
rc=$?; check "cells run: $(cat "$tmp/err")" $rc
"$run" --seed 3 --width 41 --height 40 --input "$tmp/ties.csv" --steps 3 --png "$tmp/plain.png" >/dev/null 2>&1
"$run" --seed 3 --width 41 --height 40 --input "$tmp/ties.csv" --steps 0 --png "$tmp/none0.png" >/dev/null 2>&1
"$run" --seed 3 --width 41 --height 40 --input "$tmp/ties.csv" --steps 0 --png "$tmp/cells0.png" --cells \
  >/dev/null 2>&1
cmp -s "$tmp/none0.png" "$tmp/cells0.png"
check "before the first step nothing is tinted" $?
for f in cells plain; do convert "$tmp/$f.png" -depth 8 rgb:"$tmp/$f.rgb"; done
python3 - "$tmp" 41 40 <<'PY'
import math, re, struct, sys, xml.etree.ElementTree as ET
tmp, W, H = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
f32 = lambda v: struct.unpack('f', struct.pack('f', v))[0]
out = open(f"{tmp}/out").read().splitlines()
last = max(i for i, l in enumerate(out) if l.startswith("Step "))
cb = [tuple(map(float, l.split()[2:])) for l in out[last:] if l.startswith("centroid ")]
assert len(cb) == 4, cb
def nearest(x, y):
    best, k = f32(100000.0), -1
    for i, (cx, cy) in enumerate(cb):
        dx, dy = f32(x - cx), f32(y - cy)
        d = f32(math.sqrt(dx * dx + dy * dy))
        if d < best:
            best, k = d, i
    return k
entry = {(c, r): nearest(c + 0.5, H - r + 0.5) for r in range(H) for c in range(W)}
cells = open(f"{tmp}/cells.rgb", "rb").read()
plain = open(f"{tmp}/plain.rgb", "rb").read()
px = lambda b, c, r: tuple(b[(r * W + c) * 3:(r * W + c) * 3 + 3])
errors = []
def dists(x, y):
    return sorted(f32(math.sqrt(f32(x - a) ** 2 + f32(y - b) ** 2)) for a, b in cb)
ties = sum(1 for (c, r) in entry if len(cb) > 1 and dists(c + 0.5, H - r + 0.5)[0] == dists(c + 0.5, H - r + 0.5)[1])
if ties < 5:
    errors.append("the case should have ties, has %d" % ties)
colour = {}
for (c, r), k in entry.items():
    if px(plain, c, r) != (255, 255, 255):
        if px(cells, c, r) != px(plain, c, r):
            errors.append("layer pixel %d,%d changed" % (c, r))
        continue
    got = px(cells, c, r)
    if got in ((255, 255, 255), (0, 0, 0), (255, 0, 0), (0, 0, 200)):
        errors.append("pixel %d,%d untinted: %s" % (c, r, got))
    if colour.setdefault(k, got) != got:
        errors.append("entry %d has two colours: %s and %s" % (k, colour[k], got))
if len(set(colour.values())) != len(colour):
    errors.append("cells share a colour: %s" % colour)
if len(colour) != 4:
    errors.append("want four cells, got %s" % colour)
# The strip below the plotting area is the window's, untinted.
for r in range(H, H + 20):
    for c in range(W):
        if px(cells, c, r) != px(plain, c, r):
            errors.append("status strip pixel %d,%d tinted" % (c, r))
            break
# The SVG paints the same pixels: its runs in order.
canvas = {}
hexrgb = lambda s: tuple(int(s[i:i + 2], 16) for i in (1, 3, 5))
for el in ET.parse(f"{tmp}/cells.svg").getroot():
    tag = el.tag.split("}")[1]
    if tag == "rect":
        x, y, w, h = (int(el.get(a, 0)) for a in ("x", "y", "width", "height"))
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                canvas[(xx, yy)] = hexrgb(el.get("fill"))
    elif tag == "path":
        for x, y, w, h in re.findall(r"M(-?\d+) (-?\d+)h(\d+)v(\d+)h-\d+z", el.get("d")):
            for yy in range(int(y), int(y) + int(h)):
                for xx in range(int(x), int(x) + int(w)):
                    canvas[(xx, yy)] = hexrgb(el.get("fill"))
differ = sum(1 for r in range(H) for c in range(W) if canvas.get((c, r)) != px(cells, c, r))
if differ:
    errors.append("%d plotting-area pixels differ between the SVG and the PNG" % differ)
for e in errors[:10]:
    print("FAIL:", e)
sys.exit(1 if errors else 0)
PY
check "cells picture agrees with the exhaustive nearest entry" $?

[ $fails -eq 0 ] && echo "all input and cells checks passed"
exit $((fails != 0))
