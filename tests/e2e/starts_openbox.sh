#!/usr/bin/env bash
# Edit > Experiment from distribution... and Edit > Start codebook... with real keys
# under openbox: the annulus drawn from the dialog's seed, started by k-means++ with
# 6 entries and stepped twice, then saved, is what lobu-run --distribution --init
# --codebook makes with the same values on the same area, bit for bit.
# Usage: starts_openbox.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox E2E_SCREEN=${E2E_SCREEN:-1280x720}
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

e2e_start
WID=$(e2e_window '^lobu - Lobu1$' 60)
e2e_wait_focus "$WID" "the main window at start-up"

# The Edit menu's item before Points by hand and Entries by hand, the last.
e2e_press alt+e Up Up Up Return
DLG=$(e2e_window '^Experiment from distribution$' 10)
e2e_wait_focus "$DLG" "the distribution dialog"
e2e_press ctrl+a
e2e_type 400
e2e_press Tab ctrl+a
e2e_type 6
e2e_press Tab Tab ctrl+a
e2e_type 2718281828
e2e_press Tab ctrl+a
e2e_type annulus:0.2:0.45
e2e_shot_stable root distribution-dialog
e2e_press Return
e2e_wait_gone '^Experiment from distribution$' "the distribution dialog did not close"
e2e_wait_focus "$WID" "the main window after the distribution"

# The item before it.
e2e_press alt+e Up Up Up Up Return
DLG=$(e2e_window '^Start codebook$' 10)
e2e_wait_focus "$DLG" "the start dialog"
e2e_press ctrl+a
e2e_type kmeans++
e2e_press Tab ctrl+a
e2e_type 6
e2e_shot_stable root start-dialog
e2e_press Return
e2e_wait_gone '^Start codebook$' "the start dialog did not close"
e2e_wait_focus "$WID" "the main window after the start"
e2e_shot_stable root started
e2e_press ctrl+c ctrl+c
e2e_wait_idle
e2e_shot_stable root started-steps

e2e_press ctrl+s
SAVE=$(e2e_window '^Save As$' 10)
e2e_wait_focus "$SAVE" "the Save As dialog"
e2e_press ctrl+a
e2e_type "$E2E_TMP/window.lobu"
e2e_press Return
e2e_wait_title "$WID" "lobu - window.lobu" "after the save"

read -r W H < <(sed -n 's/^# area \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$E2E_TMP/window.lobu")
[ -n "$W" ] && [ -n "$H" ] || fail "no area in the saved experiment"
"$RUN" --seed 2718281828 --width "$W" --height "$H" --points 400 --max-steps 6 --threshold -1 \
    --distribution annulus:0.2:0.45 --init kmeans++ --codebook 6 --steps 2 --save "$E2E_TMP/run.lobu" >/dev/null ||
    fail "lobu-run could not run the experiment"
cmp "$E2E_TMP/window.lobu" "$E2E_TMP/run.lobu" || fail "the window's experiment differs from lobu-run's"
grep -qx '# start kmeans++ 6' "$E2E_TMP/window.lobu" || fail "no start line in the window's file"

e2e_press alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo ok
