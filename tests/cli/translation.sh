#!/usr/bin/env bash
# The English translation and lobu-run --lang: every text of the program has a finished
# English translation in resources/lobu_en.ts and the file holds no other; --lang en
# draws the pictures' status line in English and changes nothing else, and --lang ro,
# the default, writes the bytes lobu-run always wrote.
set -u
run=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

python3 "$root/tools/make-ts.py" --check >"$tmp/ts" 2>&1
rc=$?; check "the translation is complete: $(cat "$tmp/ts")" $rc
grep -q 'type="unfinished"' "$root/resources/lobu_en.ts"
[ $? -ne 0 ]; check "no entry of the .ts is unfinished" $?

args=(--seed 77 --width 240 --height 140 --points 200 --steps 3 --dump --curve)
for lang in none ro en; do
  extra=()
  [ "$lang" != none ] && extra=(--lang "$lang")
  "$run" "${args[@]}" "$tmp/$lang.csv" --png "$tmp/$lang.png" --svg "$tmp/$lang.svg" --save "$tmp/$lang.lobu" \
    "${extra[@]}" >"$tmp/$lang.out" 2>"$tmp/$lang.err"
  rc=$?; check "--lang $lang exits 0: $(cat "$tmp/$lang.err")" $rc
done
for f in out csv lobu png svg; do
  cmp -s "$tmp/none.$f" "$tmp/ro.$f"; check "--lang ro writes the default's $f" $?
done
for f in out csv lobu; do
  cmp -s "$tmp/none.$f" "$tmp/en.$f"; check "--lang en leaves the $f as it was" $?
done
grep -q 'Nr.centroizi' "$tmp/en.out"; check "standard output keeps the status line as written" $?
grep -q 'Step 3 Centroids: 4 total error' "$tmp/en.svg"; check "the English SVG's status line is English" $?
grep -q 'Nr.centroizi' "$tmp/en.svg"; [ $? -ne 0 ]; check "the English SVG has no Romanian status line" $?
grep -q 'Step 3 Nr.centroizi: 4 eroare absoluta' "$tmp/ro.svg"; check "the Romanian SVG's status line as written" $?
# The PNGs: the same plotting area, another status line beneath it.
[ "$(compare -metric AE "$tmp/ro.png[240x140+0+0]" "$tmp/en.png[240x140+0+0]" null: 2>&1)" = 0 ]
check "the English picture's plotting area is the Romanian one's" $?
[ "$(compare -metric AE "$tmp/ro.png" "$tmp/en.png" null: 2>&1)" != 0 ]
check "the English picture's status line differs" $?

"$run" --lang fr --steps 1 >/dev/null 2>"$tmp/bad.err"
rc=$?; [ $rc -eq 2 ]; check "--lang fr is refused with exit 2 (exit $rc)" $?
grep -q "lang is ro or en, not 'fr'" "$tmp/bad.err"; check "and said: $(cat "$tmp/bad.err")" $?

[ $fails -eq 0 ] && echo "translation: all checks passed"
