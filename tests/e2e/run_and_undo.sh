#!/usr/bin/env bash
# Run / Pause and Undo step with real keys under openbox: F5 runs an experiment of
# 10000 points until the step-limit box of step 20 shows (the seconds from the key to
# the box are printed), and the run stays paused after it; Ctrl+Z then Ctrl+C meets
# the box again and gives back the window exactly as it was before the undo.
# Usage: run_and_undo.sh <lobu> <lobu-run>
set -euo pipefail
source "$(dirname "$0")/lib/session.bash"
export E2E_WM=openbox
e2e_session "$@"

e2e_start
WID=$(e2e_window '^lobu - Lobu1$' 60)
e2e_wait_focus "$WID" "the main window at start-up"

# 10000 points, a step limit of 20.
e2e_press ctrl+x
DLG=$(e2e_window '^Dialog$' 10)
e2e_wait_focus "$DLG" "the parameter dialog"
e2e_press ctrl+a
e2e_type 10000
e2e_press Tab ctrl+a
e2e_type 20
e2e_press Return
e2e_wait_gone '^Dialog$' "the parameter dialog stayed open"
e2e_wait_focus "$WID" "the main window after the dialog"
e2e_wait_idle 60

start=$(date +%s.%N)
e2e_press F5
BOX=$(e2e_window '^lobu$' 120)
end=$(date +%s.%N)
echo "F5 to the step-limit box at 10000 points, step 20: $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') s"
text=$(e2e_box_text "$BOX")
grep -qF 'Am atins numarul maxim de pasi!' <<<"$text" || fail "not the step-limit box: $text"
e2e_dismiss "$BOX"
e2e_wait_gone '^lobu$' "the step-limit box stayed open"
e2e_wait_focus "$WID" "the main window after the box"

# The box paused the run: once step 20 is painted, nothing changes any more.
e2e_wait_idle 120
e2e_shot_stable "$WID" step20
e2e_wait_idle 20
e2e_shot still "$WID"
e2e_same step20 still || fail "the window changed after the run stopped"

# Undo, then the step again: it meets the step limit again, as a single step does, and
# gives the same window as before the undo.
e2e_press ctrl+z
e2e_shot_changed "$WID" undone step20 60 || fail "Ctrl+Z did not change the window"
e2e_press ctrl+c
BOX=$(e2e_window '^lobu$' 120)
grep -qF 'Am atins numarul maxim de pasi!' <<<"$(e2e_box_text "$BOX")" || fail "step 20 again: not the step-limit box"
e2e_dismiss "$BOX"
e2e_wait_gone '^lobu$' "the step-limit box stayed open"
e2e_wait_focus "$WID" "the main window after the box"
e2e_wait_idle 120
e2e_shot_stable "$WID" again
e2e_same step20 again || fail "the step after the undo is not the step undone"
e2e_has_window '^lobu$' && fail "a message box appeared after the undo"

e2e_exit_program
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo "run and undo: ok"
