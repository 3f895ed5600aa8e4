#!/usr/bin/env bash
# The program on a screen scaled by two (QT_SCALE_FACTOR=2) against the same
# program unscaled, measured in screenshots: the toolbar's yellow question mark
# covers exactly four times the pixels (each pixel a 2 by 2 block, no blur), the
# parameter dialog is twice as wide and as high, and a step's drawing appears.
set -euo pipefail
LOBU=$1
source "$(dirname "$0")/lib/session.bash"
e2e_under_xvfb "$@"
e2e_scratch_home

# Pixels of exactly one colour in a picture.
count_colour() {
    convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:round(mean*w*h)]' info:
}

# One session at a scale: sets YELLOW, DLG_W, DLG_H, RED_BEFORE, RED_AFTER.
session() {
    local scale=$1 main dlg shot=$E2E_TMP/scale$1
    QT_SCALE_FACTOR=$scale e2e_start
    main=$(e2e_window '^lobu - Lobu1$')
    sleep 0.5
    import -window "$main" "$shot-start.png"
    YELLOW=$(count_colour "$shot-start.png" 'rgb(255,255,0)')
    RED_BEFORE=$(count_colour "$shot-start.png" 'rgb(255,0,0)')

    e2e_keys "$main" ctrl+x
    dlg=$(e2e_window '^Dialog$')
    eval "$(xdotool getwindowgeometry --shell "$dlg")"
    DLG_W=$WIDTH DLG_H=$HEIGHT
    e2e_keys "$dlg" Return
    for ((i = 0; i < 50; i++)); do e2e_has_window '^Dialog$' || break; sleep 0.1; done
    e2e_keys "$main" ctrl+c
    sleep 0.5
    import -window "$main" "$shot-step.png"
    RED_AFTER=$(count_colour "$shot-step.png" 'rgb(255,0,0)')
    [ -n "${LOBU_SHOTS:-}" ] && cp "$shot-start.png" "$shot-step.png" "$LOBU_SHOTS/"
    e2e_exit_program
    [ "$E2E_RC" = 0 ] || fail "scale $scale: the program ended with status $E2E_RC"
}

session 1
yellow1=$YELLOW w1=$DLG_W h1=$DLG_H
session 2
yellow2=$YELLOW w2=$DLG_W h2=$DLG_H
echo "question mark: $yellow1 and $yellow2 yellow pixels; dialog ${w1}x$h1 and ${w2}x$h2;" \
    "red at scale 2: $RED_BEFORE, after a step $RED_AFTER"

[ "$yellow1" -gt 0 ] || fail "no yellow question mark on the unscaled toolbar"
[ "$yellow2" -eq $((4 * yellow1)) ] ||
    fail "scaled question mark has $yellow2 yellow pixels, not 4 x $yellow1: its pixels were blurred"
# Dialog units follow the font, whose metrics may round differently: 3% either way.
for pair in "$w1 $w2" "$h1 $h2"; do
    read -r a b <<<"$pair"
    [ $((b * 100)) -ge $((a * 194)) ] && [ $((b * 100)) -le $((a * 206)) ] ||
        fail "the scaled dialog is not twice the size: ${w1}x$h1, then ${w2}x$h2"
done
[ "$RED_AFTER" -gt "$RED_BEFORE" ] || fail "no centroids drawn after a step at scale 2"
echo "high dpi: ok"
