#!/usr/bin/env bash
# The program on a screen scaled by two (QT_SCALE_FACTOR=2) against the same
# program unscaled, measured in screenshots: the toolbar's yellow question mark
# covers exactly four times the pixels (each pixel a 2 by 2 block, no blur), the
# parameter dialog is twice as wide and as high, and a step's links reach across
# the whole view, not a corner of it.
set -euo pipefail
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

# Keys through the X test extension to the window given the focus.
keys() {
    local wid=$1
    shift
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key --delay 100 "$@"
}

# Pixels of exactly one colour in a picture.
count_colour() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:round(mean*w*h)]' info:
}

# The width of the box around the pixels of one colour, and the picture's width.
colour_span() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" -trim \
        -format '%w %W' info:
}

# One session at a scale: sets YELLOW, DLG_W, DLG_H, BLUE_SPAN, SHOT_W.
session() {
    local scale=$1 main dlg shot=$E2E_TMP/scale$1
    QT_SCALE_FACTOR=$scale e2e_start
    main=$(e2e_window '^lobu - Lobu1$')
    sleep 0.5
    import -window "$main" "$shot-start.png"
    YELLOW=$(count_colour "$shot-start.png" 'rgb(255,255,0)')

    keys "$main" ctrl+x
    dlg=$(e2e_window '^Dialog$')
    eval "$(xdotool getwindowgeometry --shell "$dlg")"
    DLG_W=$WIDTH DLG_H=$HEIGHT
    keys "$dlg" Return
    for ((i = 0; i < 50; i++)); do e2e_has_window '^Dialog$' || break; sleep 0.1; done
    e2e_has_window '^Dialog$' && fail "scale $scale: the dialog did not close with Enter"
    keys "$main" ctrl+c
    sleep 0.5
    import -window "$main" "$shot-step.png"
    read -r BLUE_SPAN SHOT_W <<<"$(colour_span "$shot-step.png" 'rgb(0,0,200)')"
    [ -n "${LOBU_SHOTS:-}" ] && cp "$shot-start.png" "$shot-step.png" "$LOBU_SHOTS/"
    e2e_exit_program
    [ "$E2E_RC" = 0 ] || fail "scale $scale: the program ended with status $E2E_RC"
}

session 1
yellow1=$YELLOW w1=$DLG_W h1=$DLG_H
session 2
yellow2=$YELLOW w2=$DLG_W h2=$DLG_H
echo "question mark: $yellow1 and $yellow2 yellow pixels; dialog ${w1}x$h1 and ${w2}x$h2;" \
    "links at scale 2 span $BLUE_SPAN of $SHOT_W pixels"

[ "$yellow1" -gt 0 ] || fail "no yellow question mark on the unscaled toolbar"
[ "$yellow2" -eq $((4 * yellow1)) ] ||
    fail "scaled question mark has $yellow2 yellow pixels, not 4 x $yellow1: its pixels were blurred"
# Dialog units follow the font, whose metrics may round differently: 3% either way.
for pair in "$w1 $w2" "$h1 $h2"; do
    read -r a b <<<"$pair"
    [ $((b * 100)) -ge $((a * 194)) ] && [ $((b * 100)) -le $((a * 206)) ] ||
        fail "the scaled dialog is not twice the size: ${w1}x$h1, then ${w2}x$h2"
done
# The document window takes two thirds of the main window's width; links clipped
# to a corner of the view would span a third.
[ $((BLUE_SPAN * 2)) -ge "$SHOT_W" ] || fail "at scale 2 the links span only $BLUE_SPAN of $SHOT_W pixels"
echo "high dpi: ok"
