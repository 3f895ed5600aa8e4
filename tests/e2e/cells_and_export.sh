#!/usr/bin/env bash
# The cells and Export Picture with real keys under openbox: Ctrl+L tints the
# window and untints it again, and Ctrl+E writes a PNG equal to lobu-run --png of
# the same experiment (a seeded run saved by lobu-run and opened in the window).
# Usage: cells_and_export.sh <lobu> <lobu-run>
set -euo pipefail
source "$(dirname "$0")/lib/session.bash"
E2E_WM=openbox
e2e_session "$@"

# Pixels of exactly one colour in a picture.
count() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:int(mean*w*h+0.5)]' info:; }
# The first of the cells' tints (butter).
TINT='rgb(255,236,160)'

SEED=31337
echo "seed $SEED"
"$RUN" --seed $SEED --width 400 --height 300 --points 400 --steps 4 --save "$E2E_TMP/exp.lobu" >/dev/null ||
    fail "lobu-run could not save the experiment"

e2e_start "$E2E_TMP/exp.lobu"
WID=$(e2e_window '^lobu - exp.lobu$' 60)
e2e_wait_focus "$WID" "the main window at start-up"
e2e_shot_stable "$WID" plain
[ "$(count "$E2E_TMP/plain.png" "$TINT")" -eq 0 ] || fail "tints before Ctrl+L"

e2e_press ctrl+l
e2e_shot_changed "$WID" cells plain || fail "Ctrl+L did not change the window"
tinted=$(count "$E2E_TMP/cells.png" "$TINT")
[ "$tinted" -gt 1000 ] || fail "Ctrl+L: only $tinted pixels of the first tint"

# Ctrl+E: the export dialog; the typed name with .png writes a PNG.
OUT=$E2E_TMP/export.png
e2e_press ctrl+e
DLG=$(e2e_window '^Export Picture$' 10)
e2e_wait_focus "$DLG" "the export dialog"
e2e_press ctrl+a
e2e_type "$OUT"
e2e_press Return
e2e_wait_gone '^Export Picture$' "the export dialog stayed open"
e2e_wait_focus "$WID" "the main window after the export"
for ((i = 0; i < 100; i++)); do [ -f "$OUT" ] && break; sleep 0.1; done
[ -f "$OUT" ] || fail "Ctrl+E wrote no file"
e2e_has_window '^lobu$' && fail "a message box came with the export"

# The same experiment from lobu-run, on the view's own area (the exported picture's size).
size=$(identify -format '%w %h' "$OUT")
w=${size% *}
h=$((${size#* } - 20))
"$RUN" --input "$E2E_TMP/exp.lobu" --steps 0 --width "$w" --height "$h" --cells --png "$E2E_TMP/batch.png" >/dev/null ||
    fail "lobu-run could not draw the experiment"
ae=$(compare -metric AE "$OUT" "$E2E_TMP/batch.png" null: 2>&1) || true
[ "$ae" = 0 ] || fail "the exported PNG differs from lobu-run --png in $ae pixels (${w}x$h)"

e2e_press ctrl+l
e2e_shot_changed "$WID" untinted cells || fail "Ctrl+L again did not change the window"
e2e_same plain untinted || fail "Ctrl+L again did not give the window back as it was"

e2e_press alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo "ok"
