#!/usr/bin/env bash
# The distortion curve's panel with real keys under openbox: Ctrl+G shows it beside
# the document, and the CSV saved from its context menu after a few steps is what
# lobu-run --curve writes for the same experiment. The experiment is lobu-run's,
# seeded and stored before its first step, so that both continue the same one.
# Usage: curve_panel_openbox.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

"$RUN" --seed 2026 --width 420 --height 300 --points 500 --steps 0 --save "$E2E_TMP/start.lobu" >/dev/null ||
    fail "lobu-run could not store the experiment"
e2e_start "$E2E_TMP/start.lobu"
WID=$(e2e_window '^lobu - start.lobu$' 60)
e2e_wait_focus "$WID" "the main window at start-up"

# Ctrl+G: the panel appears; Ctrl+C steps as before.
e2e_shot_stable "$WID" without
e2e_press ctrl+g
e2e_shot_changed "$WID" with without || fail "Ctrl+G showed no panel"
e2e_press ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c
e2e_shot_changed "$WID" steps with || fail "the steps did not change the window"
e2e_shot_stable "$WID" steps

# The panel's context menu, opened by the mouse on its right side: Save as CSV.
eval "$(xdotool getwindowgeometry --shell "$WID")"
xdotool mousemove --window "$WID" $((WIDTH - 120)) $((HEIGHT / 2)) click 3
e2e_press c
SAVE=$(e2e_window '^Save As$' 10)
e2e_wait_focus "$SAVE" "the Save As dialog"
e2e_press ctrl+a
e2e_type "$E2E_TMP/window.csv"
e2e_press Return
for ((i = 0; i < 100; i++)); do [ -f "$E2E_TMP/window.csv" ] && break; sleep 0.1; done
[ -f "$E2E_TMP/window.csv" ] || fail "the panel saved no CSV"
e2e_wait_focus "$WID" "the main window after the save"

"$RUN" --input "$E2E_TMP/start.lobu" --steps 5 --curve "$E2E_TMP/run.csv" >/dev/null ||
    fail "lobu-run could not continue the experiment"
[ "$(wc -l <"$E2E_TMP/run.csv")" = 6 ] || fail "lobu-run's curve has not 5 rows: $(cat "$E2E_TMP/run.csv")"
cmp "$E2E_TMP/window.csv" "$E2E_TMP/run.csv" ||
    fail "the panel's CSV differs from lobu-run's: $(diff "$E2E_TMP/window.csv" "$E2E_TMP/run.csv")"

e2e_press alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo ok
