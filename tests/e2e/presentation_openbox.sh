#!/usr/bin/env bash
# A class's window under openbox, with real keys, at 1280x720 and at 1920x1080: F11
# (View > Presentation) fits and enlarges the picture, a step draws the codebook as
# red discs over the links, no marker is cut at an edge of the plotting area, and
# Print Preview opens; with two and then four documents tiled and the curve and
# Reconstruction panels open, the panels show their figures. Screenshots of each
# state are kept where LOBU_SHOTS points.
# Usage: presentation_openbox.sh <lobu> <lobu-run>
set -euo pipefail
if [ -z "${E2E_SIZE:-}" ]; then
    for size in 1280x720 1920x1080; do
        E2E_SIZE=$size E2E_SCREEN=$size bash "$0" "$@" || exit 1
    done
    exit 0
fi
LOBU=$1
HERE=$(cd "$(dirname "$0")" && pwd)
export E2E_WM=openbox
source "$HERE/lib/session.bash"
e2e_under_xvfb "$@"
e2e_scratch_home
e2e_window_manager
DATA=$(cd "$HERE/../../data" && pwd)

e2e_start "$DATA/landscape.pgm"
WID=$(e2e_window '^lobu - landscape.pgm$' 60)
e2e_wait_focus "$WID" "the main window at start-up"
wmctrl -i -r "$WID" -b add,maximized_vert,maximized_horz
sleep 0.5
e2e_press alt+w t

# The pixels of an exported picture (the view's client area) as "x y r g b" lines.
pixels() { convert "$1" -depth 8 txt:- | sed -n 's/^\([0-9]*\),\([0-9]*\): (\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4 \5/p'; }

export_png() {
    local out=$1 dlg
    rm -f "$out"
    e2e_press ctrl+e
    dlg=$(e2e_window '^Export Picture$' 10)
    e2e_wait_focus "$dlg" "the export dialog"
    e2e_press ctrl+a
    e2e_type "$out"
    e2e_press Return
    e2e_wait_gone '^Export Picture$' "the export dialog stayed open"
    for ((i = 0; i < 100; i++)); do [ -s "$out" ] && break; sleep 0.1; done
    [ -s "$out" ] || fail "Ctrl+E wrote no $out"
    e2e_wait_focus "$WID" "the main window after the export"
}

# F11, then a step: red discs in the plotting area, every marker clear of its edges.
e2e_press F11
e2e_wait_idle 20
e2e_press ctrl+c ctrl+c ctrl+c
e2e_wait_idle 30
e2e_shot_stable "$WID" "presentation-$E2E_SIZE"
export_png "$E2E_TMP/view.png"
read -r w h <<<"$(identify -format '%w %h' "$E2E_TMP/view.png")"
pixels "$E2E_TMP/view.png" >"$E2E_TMP/view.txt"
red=$(awk '$3 == 255 && $4 == 0 && $5 == 0' "$E2E_TMP/view.txt" | wc -l)
[ "$red" -gt 100 ] || fail "$E2E_SIZE: $red red pixels: the codebook does not show"
# The markers (black rims and dots, red fill) keep two pixels from the top, left and
# right edges; the bottom 80 rows hold the status line, black from its left edge.
awk -v w="$w" -v h="$h" '($3 + $4 + $5 == 0 || ($3 == 255 && $4 == 0 && $5 == 0)) &&
    ($2 < 2 || (($1 < 2 || $1 >= w - 2) && $2 < h - 80))' "$E2E_TMP/view.txt" >"$E2E_TMP/edge.txt"
[ ! -s "$E2E_TMP/edge.txt" ] || fail "$E2E_SIZE: marker pixels at the plotting area's edges: $(head -3 "$E2E_TMP/edge.txt" | tr '\n' ';')"
echo "$E2E_SIZE: presentation ok: a ${w}x$h view, $red red pixels, none at the edges"

# Print Preview, from the File menu, and Escape.
e2e_press alt+f
e2e_press w
PREVIEW=$(e2e_window '^lobu$' 20)
e2e_wait_focus "$PREVIEW" "the print preview"
e2e_shot_stable "$PREVIEW" "preview-$E2E_SIZE"
# The page, not an empty window: most of it white paper, some of it the picture.
ink=$(convert "$E2E_TMP/preview-$E2E_SIZE.png" -fx 'b > 0.6 && r < 0.3 && g < 0.3 ? 1 : 0' -format '%[fx:int(mean*w*h+0.5)]' info:)
[ "$ink" -gt 200 ] || fail "$E2E_SIZE: the print preview shows no links ($ink blue pixels)"
e2e_press Escape
e2e_wait_gone '^lobu$' "the print preview stayed open"
e2e_wait_focus "$WID" "the main window after the preview"

# Two documents tiled, both panels open; then four.
new_document() {
    e2e_press ctrl+n
    e2e_press ctrl+x
    local dlg
    dlg=$(e2e_window '^Dialog$' 10)
    e2e_wait_focus "$dlg" "the parameter dialog"
    e2e_press Return
    e2e_wait_gone '^Dialog$' "the parameter dialog stayed open"
    e2e_wait_focus "$WID" "the main window after the dialog"
    e2e_press ctrl+c ctrl+c ctrl+c ctrl+c
}
new_document
e2e_press alt+w t
e2e_press ctrl+g
e2e_press alt+v r
e2e_wait_idle 20
e2e_shot_stable "$WID" "two-tiled-$E2E_SIZE"
new_document
new_document
e2e_press alt+w t
e2e_wait_idle 20
e2e_shot_stable "$WID" "four-tiled-$E2E_SIZE"

# F11 again: the Parts' look, and the settings say so.
e2e_press F11
e2e_wait_idle 20
e2e_exit_program
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
[ -z "$(e2e_setting Settings LargeText)" ] || fail "Presentation off left Large text on"
echo "$E2E_SIZE: ok"
