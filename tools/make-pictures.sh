#!/usr/bin/env bash
# Regenerates every picture under docs/ from the built programs, so that the
# README shows real output: tools/make-pictures.sh [BUILD_DIR] (default build).
# LOBU_RUN, LOBU and LOBU_DOCS_DIR override the programs and the output folder.
# Each group of pictures is one function; main at the bottom runs them all.
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
# Overrides are paths from where the script was started; the rest from the top.
for var in LOBU_RUN LOBU LOBU_DOCS_DIR; do
    [ -n "${!var:-}" ] && export "$var=$(realpath -m "${!var}")"
done
cd "$(dirname "$self")/.."
inner=
if [ "${1:-}" = --inside-xvfb ]; then
    inner=1
    shift
fi
build=${1:-build}
run=${LOBU_RUN:-$build/lobu-run/lobu-run}
lobu=${LOBU:-$build/shell/lobu}
docs=${LOBU_DOCS_DIR:-docs}

# One experiment for the walk-through: the same seed, area and points each time.
WALK_SEED=2026
WALK_ARGS=(--seed "$WALK_SEED" --width 520 --height 280 --points 250)

# Steps 1 to 6 of one experiment, each as the window draws it.
walkthrough_pictures() {
    local step
    for step in 1 2 3 4 5 6; do
        "$run" "${WALK_ARGS[@]}" --steps "$step" --png "$docs/walkthrough-$step.png" >/dev/null
    done
    # The same six steps as one animation, with the cells, a frame a second.
    "$run" "${WALK_ARGS[@]}" --steps 6 --cells --gif "$docs/walkthrough.gif" >/dev/null
}

# The distortion curve of a 10000-point run to 12 steps, against the optimum.
curve_pictures() {
    "$run" --seed "$WALK_SEED" --width 640 --height 400 --points 10000 --steps 12 \
        --curve "$docs/curve.png" >/dev/null
}

# The real window after a few steps, under Xvfb with a window manager; then with
# the distortion curve beside the document.
window_screenshot() {
    xvfb-run -a -s '-screen 0 1240x760x24 -br' bash "$self" --inside-xvfb "$build"
}

# Runs inside the X server: openbox, lobu, the child window tiled over the main
# window, a new experiment of 300 points, four steps; the shot is cropped to
# the main window's frame (the root window is black). Then the same window with
# the curve's panel.
screenshot_inside_xvfb() {
    local wid dialog
    scratch=$(mktemp -d)
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
    # A scratch home: the screenshot neither reads nor touches the user's settings.
    export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    openbox >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    "$lobu" >/dev/null 2>&1 &
    pids+=($!)
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^lobu' | head -1)
    xdotool windowsize --sync "$wid" 880 600
    xdotool windowmove --sync "$wid" 20 40
    xdotool windowactivate --sync "$wid"
    sleep 0.5
    # Window, Tile: the one child fills the main window.
    xdotool key --delay 300 alt+w t
    sleep 0.5
    # New experiment: the parameter dialog opens with the point count selected.
    xdotool key --delay 200 ctrl+x
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Dialog$' | head -1)
    xdotool windowactivate --sync "$dialog"
    xdotool type --delay 50 300
    xdotool key --delay 200 Return
    sleep 0.5
    xdotool key --delay 400 ctrl+c ctrl+c ctrl+c ctrl+c
    sleep 1
    import -window root "$docs/window.png"
    convert "$docs/window.png" -trim +repage "$docs/window.png"

    # The window teaching: larger, the codebook's cells (Ctrl+L) with the points the
    # next assignment moves ringed, and the distortion curve's panel beside the
    # document (Ctrl+G), six steps in all, the document tiled beside the panel,
    # fitted to its window (View, Fit to window) with large markers (View, Large
    # markers).
    xdotool windowsize --sync "$wid" 1180 680
    xdotool key --delay 400 ctrl+l ctrl+g ctrl+c ctrl+c
    sleep 0.5
    xdotool key --delay 300 alt+w t
    sleep 0.5
    xdotool key --delay 300 alt+v f alt+v m
    sleep 1
    import -window root "$docs/teaching.png"
    convert "$docs/teaching.png" -trim +repage "$docs/teaching.png"
    kill "${pids[1]}" 2>/dev/null || true
    wait "${pids[1]}" 2>/dev/null || true
    lbg_screenshot
}

# Splitting and LBG side by side: the moons opened twice (as stepped.csv and
# lbg.csv), six steps in one window, six steps each followed by eight Lloyd
# iterations in the other, the curve's panel on its SNR chart (set in the settings).
lbg_screenshot() {
    local wid dialog
    cp data/moons.csv "$scratch/stepped.csv"
    cp data/moons.csv "$scratch/lbg.csv"
    mkdir -p "$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
    printf '[Settings]\nCurve=1\nCurveSnr=1\n' >"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/lobu.ini"
    "$lobu" "$scratch/stepped.csv" >/dev/null 2>&1 &
    pids+=($!)
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^lobu' | head -1)
    xdotool windowsize --sync "$wid" 1180 680
    xdotool windowmove --sync "$wid" 20 40
    xdotool windowactivate --sync "$wid"
    sleep 1
    xdotool key --delay 300 ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c
    xdotool key --delay 300 ctrl+o
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Open$' | head -1)
    xdotool windowactivate --sync "$dialog"
    sleep 0.5
    xdotool key --delay 100 ctrl+a
    xdotool type --delay 20 "$scratch/lbg.csv"
    xdotool key --delay 300 Return
    sleep 1
    local step
    for step in 1 2 3 4 5 6; do
        xdotool key --delay 250 ctrl+c ctrl+i ctrl+i ctrl+i ctrl+i ctrl+i ctrl+i ctrl+i ctrl+i
    done
    # The panel wider, by its edge, for the chart's legend; then Window, Tile: the
    # two documents side by side beside it.
    local x
    x=$(xdotool getwindowgeometry --shell "$wid" | sed -n 's/^WIDTH=//p')
    x=$((x - 324))
    xdotool mousemove --window "$wid" "$x" 300 mousedown 1 sleep 0.3 mousemove --window "$wid" $((x - 140)) 300 \
        sleep 0.3 mouseup 1
    sleep 0.5
    xdotool key --delay 300 alt+w t
    sleep 1
    import -window root "$docs/lbg-snr.png"
    convert "$docs/lbg-snr.png" -trim +repage "$docs/lbg-snr.png"
    kill "${pids[-1]}" 2>/dev/null || true
    wait "${pids[-1]}" 2>/dev/null || true
    reconstruction_screenshot
}

# The reconstruction panel (set in the settings): the landscape after five steps, with
# its difference and table; then the tune after six, its waveforms.
reconstruction_screenshot() {
    local wid dialog
    printf '[Settings]\nReconstruction=1\n' >"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/lobu.ini"
    "$lobu" data/landscape.pgm >/dev/null 2>&1 &
    pids+=($!)
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^lobu' | head -1)
    xdotool windowsize --sync "$wid" 1180 680
    xdotool windowmove --sync "$wid" 20 40
    xdotool windowactivate --sync "$wid"
    sleep 1
    xdotool key --delay 300 ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c
    sleep 1
    import -window root "$docs/reconstruction-picture.png"
    convert "$docs/reconstruction-picture.png" -trim +repage "$docs/reconstruction-picture.png"
    xdotool key --delay 300 ctrl+o
    dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Open$' | head -1)
    xdotool windowactivate --sync "$dialog"
    sleep 0.5
    xdotool key --delay 100 ctrl+a
    xdotool type --delay 20 "$PWD/data/tune.wav"
    xdotool key --delay 300 Return
    sleep 1
    xdotool key --delay 300 ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c
    sleep 1
    import -window root "$docs/reconstruction-sound.png"
    convert "$docs/reconstruction-sound.png" -trim +repage "$docs/reconstruction-sound.png"
    kill "${pids[-1]}" 2>/dev/null || true
    wait "${pids[-1]}" 2>/dev/null || true
    presentation_screenshot
}

# A room's look (F11, View > Presentation): the landscape's pairs after four steps,
# fitted with its margin, the large markers and wide links, the cells (Ctrl+L) with
# their thin rings over the dense diagonal, and the status line in large text.
presentation_screenshot() {
    local wid
    printf '[Settings]\n' >"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications/lobu.ini"
    "$lobu" data/landscape.pgm >/dev/null 2>&1 &
    pids+=($!)
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^lobu' | head -1)
    xdotool windowsize --sync "$wid" 1180 680
    xdotool windowmove --sync "$wid" 20 40
    xdotool windowactivate --sync "$wid"
    sleep 1
    xdotool key --delay 300 alt+w t F11 ctrl+l ctrl+c ctrl+c ctrl+c ctrl+c
    sleep 1
    import -window root "$docs/presentation.png"
    convert "$docs/presentation.png" -trim +repage "$docs/presentation.png"
}

# One step without and with the codebook's cells, and the classic data set shipped
# in docs/: Anscombe's quartet after three steps and after five.
cells_pictures() {
    local cells_args=(--seed 2024 --width 560 --height 360 --points 400 --steps 4)
    "$run" "${cells_args[@]}" --png "$docs/cells-step4-plain.png" >/dev/null
    "$run" "${cells_args[@]}" --png "$docs/cells-step4.png" --cells >/dev/null
    # The same step printed: the page lobu-run --pdf writes, as Print gives it on A4.
    "$run" "${cells_args[@]}" --pdf "$docs/print-page.pdf" >/dev/null
    pdftoppm -png -r 50 -singlefile "$docs/print-page.pdf" "$docs/print-page"
    convert "$docs/print-page.png" -bordercolor '#909090' -border 1 "$docs/print-page.png"
    rm -f "$docs/print-page.pdf"
    "$run" --seed 1 --input docs/anscombe.csv --steps 3 --png "$docs/cells-anscombe-3.png" --cells >/dev/null
    "$run" --seed 1 --input docs/anscombe.csv --steps 5 --png "$docs/cells-anscombe-5.png" --cells >/dev/null
}

# The shipped landscape compressed: the picture itself, the cloud of its pixel
# pairs, and after 2, 4, 6 and 8 steps the codebook over them and the picture it
# rebuilds. The figures each rebuilding prints go to the README.
signal_pictures() {
    local steps
    convert data/landscape.pgm "$docs/picture-landscape.png"
    "$run" --seed 2027 --input data/landscape.pgm --steps 0 --png "$docs/picture-pairs.png" >/dev/null
    for steps in 2 4 6 8; do
        "$run" --seed 2027 --input data/landscape.pgm --steps "$steps" --png "$docs/picture-codebook-$steps.png" \
            --reconstruct "$docs/picture-rebuilt-$steps.png" | grep '^rebuilt'
    done
}

# Four starts on one annulus, each iterated until it settles: splitting with LBG,
# K random points, k-means++ and a bad start by hand (seven entries on one arc,
# one opposite), side by side with their cells.
STARTS_ARGS=(--seed 7 --points 600 --width 300 --height 300 --distribution annulus)
STARTS_SETTLE=(--lloyd 1000 --converge 0.0001)
starts_pictures() {
    local tmp
    tmp=$(mktemp -d)
    "$run" "${STARTS_ARGS[@]}" --steps 4 "${STARTS_SETTLE[@]}" --cells --png "$tmp/1.png" >/dev/null
    "$run" "${STARTS_ARGS[@]}" --init random --codebook 8 --steps 0 "${STARTS_SETTLE[@]}" --cells \
        --png "$tmp/2.png" >/dev/null
    "$run" "${STARTS_ARGS[@]}" --init kmeans++ --codebook 8 --steps 0 "${STARTS_SETTLE[@]}" --cells \
        --png "$tmp/3.png" >/dev/null
    # The entries a hand would click in, saved as the window saves them: the same
    # experiment with its codebook replaced.
    "$run" "${STARTS_ARGS[@]}" --init random --codebook 8 --steps 0 --save "$tmp/hand.lobu" >/dev/null
    awk 'BEGIN { split("45.5 159.5|45.5 150.5|45.5 140.5|46.5 131.5|48.5 122.5|51.5 114.5|54.5 105.5|255.5 150.5", e, "|") }
        /^# codebook / { print "# codebook " e[++k]; next }
        /^# start / { print "# start hand 8"; next }
        { print }' "$tmp/hand.lobu" >"$tmp/hand2.lobu"
    "$run" --input "$tmp/hand2.lobu" --steps 0 "${STARTS_SETTLE[@]}" --cells --png "$tmp/4.png" >/dev/null
    convert "$tmp/1.png" "$tmp/2.png" "$tmp/3.png" "$tmp/4.png" -bordercolor white -border 6 +append \
        "$docs/starts-annulus.png"
    rm -rf "$tmp"
}

main() {
    if [ -n "$inner" ]; then
        screenshot_inside_xvfb
        return
    fi
    [ -x "$run" ] && [ -x "$lobu" ] || { echo "make-pictures: build first (tools/build.sh $build)" >&2; exit 1; }
    mkdir -p "$docs"
    walkthrough_pictures
    curve_pictures
    cells_pictures
    signal_pictures
    starts_pictures
    window_screenshot
    local f
    for f in "$docs"/*.png; do
        compress_png "$f"
    done
}

# Rewrites a PNG losslessly, as small as ImageMagick makes it: the pictures live
# in the repository.
compress_png() {
    convert "$1" -strip -define png:compression-level=9 "$1.tmp.png" && mv "$1.tmp.png" "$1"
}

main "$@"
