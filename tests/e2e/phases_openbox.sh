#!/usr/bin/env bash
# View > Step in phases with real keys under openbox: turned on through the View
# menu (Alt+V, P), it draws green arrows from the codebook that assigned the points
# to the moved entries, with the cells of that codebook (no point ringed), after a
# step and after an iteration; turned off, an undone step is the window exactly as
# it was; the item is remembered in the settings.
# Usage: phases_openbox.sh <lobu> <lobu-run>
set -euo pipefail
source "$(dirname "$0")/lib/session.bash"
export E2E_WM=openbox
e2e_session "$@"

# Pixels of one colour (#RRGGBB) in a picture taken by e2e_shot.
colour_count() {
    convert "$E2E_TMP/$1.png" -alpha off -fill black +opaque "#$2" -fill white -opaque "#$2" \
        -colorspace gray -format '%[fx:round(mean*w*h)]' info:
}
ARROW=009600
RING=FF00FF

e2e_start
WID=$(e2e_window '^lobu - Lobu1$' 60)
e2e_wait_focus "$WID" "the main window at start-up"
wmctrl -i -r "$WID" -b add,maximized_vert,maximized_horz
e2e_wait_idle 10

e2e_press ctrl+x
DLG=$(e2e_window '^Dialog$' 10)
e2e_wait_focus "$DLG" "the parameter dialog"
e2e_press ctrl+a
e2e_type 400
e2e_press Return
e2e_wait_gone '^Dialog$' "the parameter dialog stayed open"
e2e_wait_focus "$WID" "the main window after the dialog"
e2e_press ctrl+c ctrl+c ctrl+c ctrl+c ctrl+l
e2e_wait_idle 30
e2e_shot_stable "$WID" step4
[ "$(colour_count step4 $ARROW)" = 0 ] || fail "arrows before the item was on"

e2e_press alt+v
sleep 0.5
e2e_press p
e2e_shot_changed "$WID" phases4 step4 30 || fail "View > Step in phases did not change the window"
arrows=$(colour_count phases4 $ARROW)
[ "$arrows" -gt 50 ] || fail "no arrows drawn ($arrows pixels)"
[ "$(colour_count phases4 $RING)" = 0 ] || fail "points ringed though the cells are the assigning codebook's"

e2e_press ctrl+c
e2e_shot_changed "$WID" phases5 phases4 30 || fail "Ctrl+C did not change the window"
[ "$(colour_count phases5 $ARROW)" -gt 50 ] || fail "no arrows after step 5"
e2e_press ctrl+i
e2e_shot_changed "$WID" iterated phases5 30 || fail "Ctrl+I did not change the window"
[ "$(colour_count iterated $ARROW)" -gt 0 ] || fail "no arrows after an iteration"
[ "$(colour_count iterated $RING)" = 0 ] || fail "points ringed after an iteration"
e2e_press ctrl+z
e2e_shot_changed "$WID" undone iterated 30 || fail "Ctrl+Z did not change the window"
e2e_same phases5 undone || fail "Ctrl+Z after Ctrl+I is not step 5's phases"

# Off again, and back to step 4: the window exactly as before the item.
e2e_press alt+v
sleep 0.5
e2e_press p
e2e_shot_changed "$WID" plain5 undone 30 || fail "turning the item off did not change the window"
[ "$(colour_count plain5 $ARROW)" = 0 ] || fail "arrows with the item off"
e2e_press ctrl+z
e2e_shot_changed "$WID" back4 plain5 30 || fail "Ctrl+Z did not change the window"
e2e_same step4 back4 || fail "with the item off, step 4 again is not the window it was"

# On once more: remembered when the program ends.
e2e_press alt+v
sleep 0.5
e2e_press p
e2e_shot_changed "$WID" again4 back4 30 || fail "View > Step in phases did not change the window again"
e2e_same phases4 again4 || fail "step 4's phases are not those it showed before"
e2e_shot screen
e2e_exit_program
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
[ "$(e2e_setting Settings StepPhases)" = 1 ] || fail "Step in phases not remembered"
echo "Step in phases: ok"
