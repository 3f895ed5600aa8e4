#!/usr/bin/env bash
# A first session as a new user has it, with real keys: start, new experiment,
# steps, New, New Window, Tile, a refused value and its message box, Escape, Save,
# Close, Exit. Dialogs and message boxes take the keyboard when they open and give
# it back when they close: no key here is sent after focusing a window by hand,
# except at start-up on a bare X server. With E2E_WM=openbox it runs under a window manager.
# Usage: shell_session.sh <lobu> <lobu-run>
set -euo pipefail
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

# The two pictures are the same but for their lowest 40 rows, where the status bar is.
e2e_above_status_bar_same() {
    local a b h
    for a in "$1" "$2"; do
        h=$(identify -format '%h' "$E2E_TMP/$a.png")
        convert "$E2E_TMP/$a.png" -crop "x$((h - 40))+0+0" +repage "$E2E_TMP/$a.top.png"
    done
    e2e_same "$1.top" "$2.top"
}

e2e_start
WID=$(e2e_window '^lobu - Lobu1$' 60)
# A window manager gives the new window the keyboard; a bare X server leaves the
# keyboard where the pointer is, so the user's click into it is played here.
[ -n "${E2E_WM:-}" ] || e2e_focus "$WID"
e2e_wait_focus "$WID" "the main window at start-up"

# Caps Lock lights the CAP pane and turning it off blanks it again: the window's
# picture changes and then comes back.
e2e_press Escape
e2e_shot_stable "$WID" before
e2e_press Caps_Lock
e2e_shot_changed "$WID" caps before || fail "Caps Lock did not show in the status bar"
e2e_press Caps_Lock
e2e_shot_changed "$WID" after caps || fail "the CAP pane did not change when Caps Lock went off"
e2e_same before after || fail "the CAP pane did not go blank again"
e2e_above_status_bar_same before caps || fail "Caps Lock changed the window above its status bar"

# Caps Lock pressed while another program has the keyboard: the CAP pane shows it as
# soon as the window is active again, and goes blank the same way.
xmessage -geometry +1100+700 "another program" &
E2E_PIDS+=("$!")
OTHER=$(e2e_window '^xmessage$' 20)
e2e_focus "$OTHER"
e2e_wait_focus "$OTHER" "the other program's window"
e2e_press Caps_Lock
e2e_focus "$WID"
e2e_wait_focus "$WID" "the main window after the other program"
e2e_shot_changed "$WID" caps_away after || fail "Caps Lock pressed in another program did not show in the status bar"
e2e_same caps caps_away || fail "Caps Lock pressed in another program showed other than the CAP pane"
e2e_focus "$OTHER"
e2e_wait_focus "$OTHER" "the other program's window, again"
e2e_press Caps_Lock
e2e_focus "$WID"
e2e_wait_focus "$WID" "the main window after the other program, again"
e2e_shot_changed "$WID" after_away caps_away || fail "the CAP pane stayed after Caps Lock went off in another program"
e2e_same before after_away || fail "the CAP pane did not go blank after Caps Lock went off in another program"
xdotool windowkill "$OTHER" 2>/dev/null || true
e2e_wait_gone '^xmessage$' "the other program's window stayed"
e2e_focus "$WID"
e2e_wait_focus "$WID" "the main window after the other program closed"

# Ctrl+X: the parameter dialog; Enter takes the proposed values.
e2e_press ctrl+x
DLG=$(e2e_window '^Dialog$' 10)
e2e_wait_focus "$DLG" "the parameter dialog"
e2e_press Return
e2e_wait_gone '^Dialog$' "the parameter dialog stayed open"
e2e_wait_focus "$WID" "the main window after the dialog"

# A few steps: no message box (the limit is 12 steps). The About box opening and
# closing afterwards shows every step was handled.
e2e_shot_stable "$WID" points
e2e_press ctrl+c ctrl+c ctrl+c
e2e_shot_changed "$WID" steps points || fail "the steps did not change the window"
e2e_press alt+h a
ABOUT=$(e2e_window '^About lobu$' 20)
e2e_wait_focus "$ABOUT" "the About box"
e2e_press Return
e2e_wait_gone '^About lobu$' "the About box did not close"
e2e_wait_focus "$WID" "the main window after the About box"
e2e_has_window '^lobu$' && fail "a message box appeared after three steps"

# New, then New Window on it: the main title has no window number.
e2e_press ctrl+n
e2e_wait_title "$WID" "lobu - Lobu2" "New"
e2e_press alt+w n
e2e_sync "$WID"
[ "$(xdotool getwindowname "$WID")" = "lobu - Lobu2" ] || fail "New Window: title $(xdotool getwindowname "$WID")"
e2e_shot_stable "$WID" untiled
e2e_press alt+w t
e2e_shot_changed "$WID" tiled untiled || fail "Tile did not rearrange the windows"

# A refused value: the box names the range and takes the keyboard; Enter gives it
# back to the dialog with the value selected, Escape leaves the dialog.
e2e_press ctrl+x
DLG=$(e2e_window '^Dialog$' 10)
e2e_wait_focus "$DLG" "the parameter dialog, opened again"
e2e_type 1
e2e_press Return
BOX=$(e2e_window '^lobu$' 10)
e2e_wait_focus "$BOX" "the message box"
grep -qx 'Please enter an integer between 2 and 10000.' <<<"$(e2e_box_text "$BOX")" ||
    fail "the refused value's message: $(e2e_box_text "$BOX")"
e2e_press Return
e2e_wait_gone '^lobu$' "the message box stayed open"
e2e_wait_focus "$DLG" "the parameter dialog after the message box"
e2e_press Escape
e2e_wait_gone '^Dialog$' "Escape did not close the dialog"
e2e_wait_focus "$WID" "the main window after Escape"
e2e_sync "$WID"
e2e_has_window '^lobu$' && fail "a message box came after Escape"

# Save: the Save As dialog; a name typed bare becomes a saved experiment's; the file
# written has no bytes; the title is its name.
SAVED=$E2E_TMP/experiment1.lobu
e2e_press ctrl+s
SAVE=$(e2e_window '^Save As$' 10)
e2e_wait_focus "$SAVE" "the Save As dialog"
e2e_press ctrl+a
e2e_type "$E2E_TMP/experiment1"
e2e_press Return
for ((i = 0; i < 100; i++)); do [ -f "$SAVED" ] && break; sleep 0.1; done
[ -f "$SAVED" ] || fail "Save wrote no file"
[ "$(stat -c %s "$SAVED")" = 0 ] || fail "the saved file is not empty"
e2e_wait_title "$WID" "lobu - experiment1.lobu" "Save"
e2e_wait_focus "$WID" "the main window after Save As"

# File, Close closes the document with both its windows, unasked.
e2e_press alt+f c
e2e_wait_title "$WID" "lobu - Lobu1" "Close"

# File, Exit ends the program.
e2e_press alt+f x
e2e_wait_exit 20
rc=$E2E_RC
[ "$rc" = 0 ] || fail "exit code $rc"
echo "ok${E2E_WM:+ under $E2E_WM}"
