#!/usr/bin/env bash
# tools/make-pictures.sh from the built programs: it makes every picture the
# README shows, and the committed walk-through is still what the programs draw.
set -u
lobu=$(realpath "$1")
run=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

LOBU=$lobu LOBU_RUN=$run LOBU_DOCS_DIR=$tmp/docs bash "$root/tools/make-pictures.sh" >"$tmp/log" 2>&1
rc=$?; check "make-pictures exits 0: $(cat "$tmp/log")" $rc
# The README's pictures are exactly the ones the script makes and the ones committed.
# The page's screenshot is taken by the page's own test (tests/web/page.test.js, in the
# web build's screenshots/), not by this script: it is only required to be there.
others='lobu-page.png'
grep -o 'docs/[A-Za-z0-9_-]*\.png' "$root/README.md" | sort -u | sed 's|^docs/||' | grep -vxF "$others" >"$tmp/readme"
(cd "$tmp/docs" && ls -- *.png) | sort >"$tmp/made"
(cd "$root/docs" && ls -- *.png) | sort | grep -vxF "$others" >"$tmp/committed"
for name in $others; do
  grep -qF "docs/$name" "$root/README.md" && [ "$(identify -format '%m' "$root/docs/$name" 2>/dev/null)" = PNG ]
  check "$name is committed as a PNG and shown by the README" $?
done
cmp -s "$tmp/readme" "$tmp/made" && cmp -s "$tmp/made" "$tmp/committed"
rc=$?; check "README, script and docs/ name the same pictures: $(paste -sd' ' "$tmp/readme") / $(paste -sd' ' "$tmp/made") / $(paste -sd' ' "$tmp/committed")" $rc
while read -r name size; do
  [ "$(identify -format '%m %wx%h' "$tmp/docs/$name" 2>/dev/null)" = "PNG $size" ]
  check "$name is a $size PNG" $?
done <<'PICS'
walkthrough-1.png 520x300
walkthrough-6.png 520x300
curve.png 800x500
PICS
[ "$(identify -format '%w' "$tmp/docs/window.png" 2>/dev/null)" -ge 800 ] 2>/dev/null
check "the screenshot shows the whole main window" $?

# The walk-through is fixed by its seed: the committed pictures' plotting areas
# (lines only; the status text depends on the fonts at hand) are what the programs draw now.
for i in 1 2 3 4 5 6; do
  ae=$(compare -metric AE "$tmp/docs/walkthrough-$i.png[520x280+0+0]" \
    "$root/docs/walkthrough-$i.png[520x280+0+0]" null: 2>&1)
  [ "$ae" = 0 ]
  check "committed walkthrough-$i.png is current (pixels differing: $ae)" $?
done

[ $fails -eq 0 ] && echo "make_pictures: all checks passed"
exit $((fails != 0))
