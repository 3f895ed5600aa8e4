#!/usr/bin/env bash
# A first session as a new user has it, with real keys: start, new experiment,
# steps, New, New Window, Tile, Save, Close, Exit.
# Usage: ShellSession.sh <lobu> <lobu-run>
set -euo pipefail
LOBU=$1
source "$(dirname "$0")/lib/session.bash"
e2e_under_xvfb "$@"
e2e_scratch_home

# Keys as the keyboard sends them (XTEST) to the window given the focus.
keys() {
    local wid=$1
    shift
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key --delay 150 "$@"
}

e2e_start
WID=$(e2e_window '^lobu - Lobu1$')
[ "$(xdotool getwindowname "$WID")" = "lobu - Lobu1" ] || fail "start: title $(xdotool getwindowname "$WID")"

# Caps Lock lights the CAP pane and turning it off blanks it again: the window's
# picture changes and then comes back.
shot() { import -window "$WID" "$E2E_TMP/$1.png"; }
same() { [ "$(compare -metric AE "$E2E_TMP/$1.png" "$E2E_TMP/$2.png" null: 2>&1)" = 0 ]; }
keys "$WID" Escape
sleep 0.5
shot before
keys "$WID" Caps_Lock
sleep 0.5
shot caps
keys "$WID" Caps_Lock
sleep 0.5
shot after
same before caps && fail "Caps Lock did not show in the status bar"
same before after || fail "the CAP pane did not go blank again"

# Ctrl+X: the parameter dialog; Enter takes the proposed values.
keys "$WID" ctrl+x
DLG=$(e2e_window '^Dialog$' 10)
sleep 0.5
keys "$DLG" Return
for ((i = 0; i < 50; i++)); do e2e_has_window '^Dialog$' || break; sleep 0.1; done
e2e_has_window '^Dialog$' && fail "the parameter dialog stayed open"

# A few steps: no message box (the limit is 12 steps).
keys "$WID" ctrl+c ctrl+c ctrl+c
sleep 0.5
e2e_has_window '^lobu$' && fail "a message box appeared after three steps"

# New, then New Window on it: the main title has no window number.
keys "$WID" ctrl+n
sleep 0.3
[ "$(xdotool getwindowname "$WID")" = "lobu - Lobu2" ] || fail "New: title $(xdotool getwindowname "$WID")"
keys "$WID" alt+w n
sleep 0.3
[ "$(xdotool getwindowname "$WID")" = "lobu - Lobu2" ] || fail "New Window: title $(xdotool getwindowname "$WID")"
keys "$WID" alt+w t
sleep 0.3

# Save: the Save As dialog; the file written has no bytes; the title is its name.
SAVED=$E2E_TMP/experiment1
keys "$WID" ctrl+s
SAVE=$(e2e_window '^Save As$' 10)
sleep 0.3
keys "$SAVE" ctrl+a
xdotool type --delay 20 "$SAVED"
xdotool key Return
for ((i = 0; i < 50; i++)); do [ -f "$SAVED" ] && break; sleep 0.1; done
[ -f "$SAVED" ] || fail "Save wrote no file"
[ "$(stat -c %s "$SAVED")" = 0 ] || fail "the saved file is not empty"
sleep 0.3
[ "$(xdotool getwindowname "$WID")" = "lobu - experiment1" ] || fail "Save: title $(xdotool getwindowname "$WID")"

# File, Close closes the document with both its windows, unasked.
keys "$WID" alt+f c
sleep 0.5
[ "$(xdotool getwindowname "$WID")" = "lobu - Lobu1" ] || fail "Close: title $(xdotool getwindowname "$WID")"

# File, Exit ends the program.
keys "$WID" alt+f x
e2e_wait_exit 20
rc=$E2E_RC
[ "$rc" = 0 ] || fail "exit code $rc"
echo "ok"
