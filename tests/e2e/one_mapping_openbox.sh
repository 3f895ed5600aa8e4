#!/usr/bin/env bash
# One mapping at any window size, with real keys under openbox: data/moons.csv
# opened, its window resized (Tile, then a smaller main window), stepped and
# exported as SVG (Ctrl+E), and a random experiment stepped, maximised with the
# main window, stepped again and exported, with View > Fit to window off and on.
# In every SVG each link runs from its entry's pixel to its point's pixel, each
# entry lies at the mean of its points' pixels, and no point lies in the status
# strip (lib/check_links.py, against the experiment saved with Ctrl+S).
# Usage: one_mapping_openbox.sh <lobu> <lobu-run>
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib/session.bash"
E2E_WM=openbox
e2e_session "$@"

# Ctrl+E into the named SVG.
export_svg() {
    local out=$1
    rm -f "$out"
    e2e_press ctrl+e
    local dlg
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

# Ctrl+S: the first time into the named file, then over it.
save_experiment() {
    local out=$1 before
    before=$(stat -c %Y.%s "$out" 2>/dev/null || true)
    e2e_press ctrl+s
    sleep 0.5
    if e2e_has_window '^Save As$'; then
        local dlg
        dlg=$(e2e_window '^Save As$' 10)
        e2e_wait_focus "$dlg" "the Save As dialog"
        e2e_press ctrl+a
        e2e_type "$out"
        e2e_press Return
        e2e_wait_gone '^Save As$' "the Save As dialog stayed open"
    fi
    for ((i = 0; i < 100; i++)); do
        [ -s "$out" ] && [ "$(stat -c %Y.%s "$out")" != "$before" ] && break
        sleep 0.1
    done
    [ -s "$out" ] || fail "Ctrl+S wrote no $out"
    e2e_wait_focus "$WID" "the main window after Save"
    e2e_wait_idle 20
}

check() {
    python3 "$HERE/lib/check_links.py" "$@" || fail "the picture $1 does not draw one mapping"
}

steps() {
    local n=$1
    for ((s = 0; s < n; s++)); do e2e_press ctrl+c; done
    e2e_wait_idle 30
    e2e_has_window '^lobu$' && fail "a message box came with the steps"
    return 0
}

# Opened data, its window tiled to the whole area, six steps.
e2e_start "$(cd "$HERE/../.." && pwd)/data/moons.csv"
WID=$(e2e_window '^lobu - moons.csv$' 60)
e2e_wait_focus "$WID" "the main window at start-up"
e2e_press alt+w t
steps 6
export_svg "$E2E_TMP/moons1.svg"
save_experiment "$E2E_TMP/moons.lobu"
check "$E2E_TMP/moons1.svg" "$E2E_TMP/moons.lobu" 0

# A main window too small for the data, tiled again: the data shown whole.
xdotool windowsize "$WID" 560 420
sleep 0.5
e2e_press alt+w t
steps 1
export_svg "$E2E_TMP/moons2.svg"
save_experiment "$E2E_TMP/moons.lobu"
check "$E2E_TMP/moons2.svg" "$E2E_TMP/moons.lobu" 0
grep -q 'scale 1.0000' <<<"$(python3 "$HERE/lib/check_links.py" "$E2E_TMP/moons2.svg" "$E2E_TMP/moons.lobu" 0)" &&
    fail "the small window shows the data unscaled"

# A random experiment in a new window, stepped, maximised, stepped again.
e2e_press ctrl+n
e2e_wait_title "$WID" "lobu - Lobu1" "Ctrl+N"
e2e_press ctrl+x
DLG=$(e2e_window '^Dialog$' 10)
e2e_wait_focus "$DLG" "the parameter dialog"
e2e_press ctrl+a
e2e_type 400
e2e_press Return
e2e_wait_gone '^Dialog$' "the parameter dialog stayed open"
e2e_wait_focus "$WID" "the main window after the dialog"
steps 3
wmctrl -i -r "$WID" -b add,maximized_vert,maximized_horz
sleep 0.5
e2e_press alt+w t
steps 2
export_svg "$E2E_TMP/random1.svg"
save_experiment "$E2E_TMP/random.lobu"
check "$E2E_TMP/random1.svg" "$E2E_TMP/random.lobu" 0

# View > Fit to window: the same experiment scaled into the maximised window.
e2e_press alt+v f
e2e_wait_idle 20
export_svg "$E2E_TMP/random2.svg"
check "$E2E_TMP/random2.svg" "$E2E_TMP/random.lobu" 1
grep -q 'scale 1.0000' <<<"$(python3 "$HERE/lib/check_links.py" "$E2E_TMP/random2.svg" "$E2E_TMP/random.lobu" 1)" &&
    fail "Fit to window did not scale the picture"

e2e_exit_program
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
[ "$(e2e_setting Settings FitToWindow)" = 1 ] || fail "Fit to window was not remembered"
echo "ok"
