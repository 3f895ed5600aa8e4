#!/usr/bin/env bash
# Edit > Experiment with seed... with real keys under openbox: the experiment made from
# the dialog's values and seed, stepped three times and saved, is the one lobu-run
# --seed makes with the same values on the same area, bit for bit; so are the steps
# that follow it (lobu-run --dump).
# Usage: seed_dialog_openbox.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox E2E_SCREEN=${E2E_SCREEN:-1280x720}
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

e2e_start
WID=$(e2e_window '^lobu - Lobu1$' 60)
e2e_wait_focus "$WID" "the main window at start-up"

# The Edit menu's item before Start codebook... (disabled without an experiment, so
# the keys pass over it), Experiment from distribution..., Points by hand and
# Entries by hand, the last.
e2e_press alt+e Up Up Up Up Return
DLG=$(e2e_window '^Experiment with seed$' 10)
e2e_wait_focus "$DLG" "the seed dialog"
e2e_press ctrl+a
e2e_type 300
e2e_press Tab ctrl+a
e2e_type 6
# The threshold as proposed: none.
e2e_press Tab Tab ctrl+a
e2e_type 3141592653
e2e_shot_stable root seed-dialog
e2e_press Return
e2e_wait_gone '^Experiment with seed$' "the seed dialog did not close"
e2e_wait_focus "$WID" "the main window after the dialog"
e2e_press ctrl+c ctrl+c ctrl+c
e2e_wait_idle
e2e_shot_stable root seed-steps

e2e_press ctrl+s
SAVE=$(e2e_window '^Save As$' 10)
e2e_wait_focus "$SAVE" "the Save As dialog"
e2e_press ctrl+a
e2e_type "$E2E_TMP/window.lobu"
e2e_press Return
e2e_wait_title "$WID" "lobu - window.lobu" "after the save"

read -r W H < <(sed -n 's/^# area \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$E2E_TMP/window.lobu")
[ -n "$W" ] && [ -n "$H" ] || fail "no area in the saved experiment"
"$RUN" --seed 3141592653 --width "$W" --height "$H" --points 300 --max-steps 6 --threshold -1 --steps 3 \
    --save "$E2E_TMP/run.lobu" >/dev/null || fail "lobu-run could not run the experiment"
cmp "$E2E_TMP/window.lobu" "$E2E_TMP/run.lobu" || fail "the window's experiment differs from lobu-run --seed's"

# The steps after it: the window's experiment continued, and lobu-run's run whole.
"$RUN" --input "$E2E_TMP/window.lobu" --steps 3 --dump >"$E2E_TMP/continued.txt" 2>/dev/null || true
"$RUN" --seed 3141592653 --width "$W" --height "$H" --points 300 --max-steps 6 --threshold -1 --steps 6 \
    --dump >"$E2E_TMP/whole.txt" 2>/dev/null || true
grep -q '^Step 6 ' "$E2E_TMP/whole.txt" || fail "lobu-run's run has no step 6: $(head -3 "$E2E_TMP/whole.txt")"
from=$(grep -n '^Step 4 ' "$E2E_TMP/whole.txt" | cut -d: -f1)
cmp <(tail -n +"$from" "$E2E_TMP/whole.txt") <(sed -n '/^Step 4 /,$p' "$E2E_TMP/continued.txt") ||
    fail "the steps after the window's differ from lobu-run --seed's"

e2e_press alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo ok
