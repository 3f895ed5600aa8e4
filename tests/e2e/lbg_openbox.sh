#!/usr/bin/env bash
# Lloyd iterations and Run LBG with real keys under openbox: Ctrl+I moves the
# codebook without a new step, Ctrl+Z gives back the window exactly as it was before
# it, and Shift+F5 iterates and splits until the step-limit box of step 5 shows,
# after which it iterates that last size and stops.
# Usage: lbg_openbox.sh <lobu> <lobu-run>
set -euo pipefail
source "$(dirname "$0")/lib/session.bash"
export E2E_WM=openbox
e2e_session "$@"

e2e_start
WID=$(e2e_window '^lobu - Lobu1$' 60)
e2e_wait_focus "$WID" "the main window at start-up"

# 2000 points, a step limit of 5.
e2e_press ctrl+x
DLG=$(e2e_window '^Dialog$' 10)
e2e_wait_focus "$DLG" "the parameter dialog"
e2e_press ctrl+a
e2e_type 2000
e2e_press Tab ctrl+a
e2e_type 5
e2e_press Return
e2e_wait_gone '^Dialog$' "the parameter dialog stayed open"
e2e_wait_focus "$WID" "the main window after the dialog"
e2e_wait_idle 30

e2e_press ctrl+c
e2e_press ctrl+c
e2e_wait_idle 30
e2e_shot_stable "$WID" step2
e2e_press ctrl+i
e2e_shot_changed "$WID" iterated step2 30 || fail "Ctrl+I did not change the window"
e2e_has_window '^lobu$' && fail "an iteration showed a box"
e2e_press ctrl+z
e2e_shot_changed "$WID" undone iterated 30 || fail "Ctrl+Z did not change the window"
e2e_same step2 undone || fail "Ctrl+Z after Ctrl+I is not the window before the iteration"

# Run LBG: iterations and steps until the step limit's box.
e2e_press shift+F5
BOX=$(e2e_window '^lobu$' 120)
grep -qF 'Am atins numarul maxim de pasi!' <<<"$(e2e_box_text "$BOX")" || fail "Run LBG: not the step-limit box"
e2e_shot lbg_box
e2e_dismiss "$BOX"
e2e_wait_gone '^lobu$' "the step-limit box stayed open"
e2e_wait_focus "$WID" "the main window after the box"
e2e_wait_idle 60
e2e_shot_stable "$WID" step5
e2e_wait_idle 10
e2e_shot still "$WID"
e2e_same step5 still || fail "the window changed after Run LBG ended"
e2e_shot screen

e2e_exit_program
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo "Lloyd iterations and Run LBG: ok"
