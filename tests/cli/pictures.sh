#!/usr/bin/env bash
# lobu-run --png and --svg: the window's picture of the final state. The PNG and
# the SVG are made by different writers; they must agree pixel for pixel, and
# both must show the experiment that the dump describes.
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

"$run" --seed 31 --width 160 --height 90 --points 150 --steps 3 --dump \
  --png "$tmp/a.png" --svg "$tmp/a.svg" >"$tmp/out" 2>"$tmp/err"
rc=$?; check "picture run exits 0: $(cat "$tmp/err")" $rc
[ ! -s "$tmp/err" ]
check "nothing on standard error" $?
[ "$(identify -format '%w %h' "$tmp/a.png" 2>/dev/null)" = "160 110" ]
check "the PNG is the client area: plotting area plus the 20-pixel strip" $?
convert "$tmp/a.png" -depth 8 rgb:"$tmp/a.rgb"
check "PNG readable" $?

python3 - "$tmp" <<'PY'
import re, sys, xml.etree.ElementTree as ET
tmp = sys.argv[1]
W, H, PLOT_H = 160, 110, 90
out = open(f"{tmp}/out").read().splitlines()
status = [l for l in out if l.startswith("Step ")][-1]
# The last dump: the codebook of the final step and each point's entry.
last = max(i for i, l in enumerate(out) if l.startswith("Step "))
cents = [tuple(map(float, l.split()[2:])) for l in out[last:] if l.startswith("centroid ")]
rgb = open(f"{tmp}/a.rgb", "rb").read()
assert len(rgb) == W * H * 3, len(rgb)
png = lambda x, y: tuple(rgb[(y * W + x) * 3:(y * W + x) * 3 + 3])
errors = []

ns = {"s": "http://www.w3.org/2000/svg"}
root = ET.parse(f"{tmp}/a.svg").getroot()
if (root.get("width"), root.get("height")) != (str(W), str(H)):
    errors.append("svg size %s x %s" % (root.get("width"), root.get("height")))
texts = root.findall("s:text", ns)
if [t.text for t in texts] != [status]:
    errors.append("svg text %r, want %r" % ([t.text for t in texts], status))

# Paint the SVG's rectangles and paths in document order.
canvas = {}
text_cells = []
hexrgb = lambda s: tuple(int(s[i:i + 2], 16) for i in (1, 3, 5))
for el in root:
    tag = el.tag.split("}")[1]
    if tag == "rect":
        x, y = int(el.get("x", 0)), int(el.get("y", 0))
        w, h = int(el.get("width")), int(el.get("height"))
        if (x, y, w, h) != (0, 0, W, H):
            text_cells.append((x, y, w, h))
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                canvas[(xx, yy)] = hexrgb(el.get("fill"))
    elif tag == "path":
        colour = hexrgb(el.get("fill"))
        for x, y, w, h in re.findall(r"M(-?\d+) (-?\d+)h(\d+)v(\d+)h-\d+z", el.get("d")):
            for yy in range(int(y), int(y) + int(h)):
                for xx in range(int(x), int(x) + int(w)):
                    canvas[(xx, yy)] = colour

in_text = lambda x, y: any(cx <= x < cx + cw and cy <= y < cy + ch for cx, cy, cw, ch in text_cells)
differ = 0
for y in range(H):
    for x in range(W):
        if in_text(x, y):
            if png(x, y) not in ((0, 0, 0), (255, 255, 255)):
                errors.append("text cell pixel %d,%d is %s" % (x, y, png(x, y)))
        elif png(x, y) != canvas.get((x, y), (255, 255, 255)):
            differ += 1
if differ:
    errors.append("%d pixels differ between the PNG and the SVG" % differ)
if len(text_cells) != 1 or text_cells[0][:2] != (0, PLOT_H):
    errors.append("status cell %r, want one at (0, %d)" % (text_cells, PLOT_H))
if not any(png(x, y) == (0, 0, 0) for y in range(PLOT_H, H) for x in range(40)):
    errors.append("no text in the status strip")

# Each centroid from the dump: its pixel (truncated, row counted down from the
# plotting area's height) is red, or blue where its first link starts.
for cx, cy in cents:
    px, py = int(cx), PLOT_H - int(cy)
    if 0 <= px < W and 0 <= py < PLOT_H and png(px, py) not in ((255, 0, 0), (0, 0, 200)):
        errors.append("centroid pixel %d,%d is %s" % (px, py, png(px, py)))
if len(cents) != 4:
    errors.append("dump has %d centroids" % len(cents))
colours = {png(x, y) for y in range(PLOT_H) for x in range(W)}
for c in ((0, 0, 0), (0, 0, 200)):
    if c not in colours:
        errors.append("no pixel of %s" % (c,))
for e in errors[:10]:
    print("FAIL:", e)
sys.exit(1 if errors else 0)
PY
check "PNG and SVG agree and show the dumped experiment" $?

# Same run, same picture.
"$run" --seed 31 --width 160 --height 90 --points 150 --steps 3 --png "$tmp/b.png" >/dev/null 2>&1
[ "$(compare -metric AE "$tmp/a.png" "$tmp/b.png" null: 2>&1)" = "0" ]
check "a second run gives the same PNG" $?

# A file that cannot be written: a message and exit 2 before any step runs.
"$run" --seed 31 --steps 1 --png "$tmp/no/such/dir/x.png" >"$tmp/out2" 2>"$tmp/err2"
rc=$?
[ $rc -eq 2 ] && grep -q "cannot write $tmp/no/such/dir/x.png" "$tmp/err2" && [ ! -s "$tmp/out2" ]
check "unwritable picture path (rc=$rc)" $?
"$run" --seed 31 --steps 1 --svg "$tmp/no/such/dir/x.svg" >/dev/null 2>"$tmp/err3"
rc=$?
[ $rc -eq 2 ] && grep -q "cannot write" "$tmp/err3"
check "unwritable SVG path (rc=$rc)" $?

# Points far beyond any picture (their pixels saturate at the largest column and
# row) draw nothing in it: a dot's corner never wraps round to the other side.
python3 - "$tmp/far.lobu" <<'PY'
import sys
pts = [(sx * 3e38, sy * 3e38) for sx in (1, -1) for sy in (1, -1)] * 8
lines = ["# lobu experiment 1", "# points %d" % len(pts), "# max-steps 12", "# threshold -1",
         "# area 200 100", "# step 0", "# centroids 0", "# random 1", "# total-error 0",
         "# mean-error 0", "# mapped-at 100 100", "# assigned " + " ".join("0" * len(pts))]
lines += ["%r,%r" % p for p in pts] + ["# end"]
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
"$run" --input "$tmp/far.lobu" --steps 0 --png "$tmp/far.png" --svg "$tmp/far.svg" >/dev/null 2>"$tmp/err"
rc=$?; check "far points pictured: $(cat "$tmp/err")" $rc
inked=$(convert "$tmp/far.png" -crop 200x100+0+0 +repage -fill black +opaque white -format '%[fx:int(w*h*(1-mean))]' info: 2>&1)
[ "$inked" = "0" ] && ! grep -q '<path' "$tmp/far.svg"
check "far points leave the plotting area white, PNG and SVG ($inked pixels inked)" $?

# --pdf: the page the window prints. One A4 page; the picture (a wide area and a
# tall one) scaled uniformly to the printable width, or to its height where that
# bounds it, its status line under it; the PNG's pixels are its pixels, enlarged.
for area in "300 200" "120 500"; do
  read -r w h <<<"$area"
  "$run" --seed 8 --width "$w" --height "$h" --points 400 --steps 4 --pdf "$tmp/p.pdf" --png "$tmp/p.png" \
    >/dev/null 2>"$tmp/err"
  rc=$?; check "pdf run $area exits 0: $(cat "$tmp/err")" $rc
  pdfinfo "$tmp/p.pdf" 2>/dev/null | grep -Eq '^Pages: +1$' && pdfinfo "$tmp/p.pdf" | grep -q '595 x 842 pts (A4)'
  check "pdf $area: one A4 page" $?
  pdftoppm -png -r 100 -aa no -aaVector no -singlefile "$tmp/p.pdf" "$tmp/page" 2>/dev/null
  # The printable area at 100 dpi: A4 less margins of 10 points (14 pixels).
  read -r bw bh bx by <<<"$(convert "$tmp/page.png" -crop 799x1141+14+14 +repage -threshold 90% -trim \
    -format '%w %h %X %Y' info: | tr -d '+')"
  client_h=$((h + 20))
  if [ $((w * 1141)) -ge $((client_h * 799)) ]; then
    [ $((bw * 100)) -ge $((799 * 80)) ] && [ "$by" -lt 5 ]
    check "pdf $area: the picture spans $bw of the printable 799 pixels, from the top ($by)" $?
  else
    [ $((bh * 100)) -ge $((1141 * 80)) ] && [ "$bx" -gt 100 ]
    check "pdf $area: the tall picture spans $bh of the printable 1141 pixels, centred across ($bx)" $?
  fi
  # Uniform: the inked box has the window's proportions, within the status line's.
  python3 -c "import sys; w,h,bw,bh=map(int,sys.argv[1:]); s=bw/w; sys.exit(not (abs(bh - (h+20)*s) < 25*s or bh < (h+20)*s))" \
    "$w" "$h" "$bw" "$bh"
  check "pdf $area: scaled uniformly ($bw x $bh for $w x $client_h)" $?
done
"$run" --seed 8 --pdf /nonexistent-dir/p.pdf --steps 1 >/dev/null 2>"$tmp/err"
rc=$?
[ $rc -eq 2 ] && grep -q 'nonexistent-dir/p.pdf' "$tmp/err"
check "an unwritable --pdf is refused before the run (exit $rc)" $?

[ $fails -eq 0 ] && echo "pictures: all checks passed"
exit $((fails != 0))
