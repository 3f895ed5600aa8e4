#!/usr/bin/env bash
# A presenter's remote under openbox, with real keys: Page Down, Space and Right
# step, Page Up and Left undo, in the view that has the keyboard. The steps are read
# back from the experiment that Ctrl+S saves to its own file.
# Usage: presenter_keys_openbox.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

"$RUN" --seed 2026 --width 420 --height 300 --points 500 --steps 0 --save "$E2E_TMP/talk.lobu" >/dev/null ||
    fail "lobu-run could not store the experiment"

# Saves the window's experiment to its own file and prints the step it is at.
saved_step() {
    local before
    before=$(stat -c %Y.%i "$E2E_TMP/talk.lobu")
    e2e_press ctrl+s
    for ((i = 0; i < 100; i++)); do
        [ "$(stat -c %Y.%i "$E2E_TMP/talk.lobu")" != "$before" ] && break
        sleep 0.1
    done
    sed -n 's/^# step \([0-9]*\)$/\1/p' "$E2E_TMP/talk.lobu"
}

e2e_start "$E2E_TMP/talk.lobu"
WID=$(e2e_window '^lobu - talk.lobu$' 60)
e2e_wait_focus "$WID" "the main window at start-up"
e2e_shot_stable "$WID" start

e2e_press Next
e2e_shot_changed "$WID" one start || fail "Page Down did not step"
e2e_press Next
e2e_shot_changed "$WID" two one || fail "the second Page Down did not step"
e2e_press Prior
e2e_shot_changed "$WID" back two || fail "Page Up did not undo"
e2e_same back one || fail "Page Up did not give step 1 back as it was"
[ "$(saved_step)" = 1 ] || fail "after Page Down twice and Page Up: not step 1"

e2e_press space Right
e2e_shot_changed "$WID" three back || fail "Space and Right did not step"
e2e_press Left
e2e_shot_changed "$WID" left three || fail "Left did not undo"
[ "$(saved_step)" = 2 ] || fail "after Space, Right and Left: not step 2"

e2e_press alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
echo ok
