#!/usr/bin/env bash
# The parameter dialog and the About box in the running program, driven by real
# keys: bad input is reported in a box captioned "lobu", the corrected values are
# proposed the next time, and the About box closes with Enter and with Escape.
set -euo pipefail
LOBU=$1
source "$(dirname "$0")/lib/session.bash"
e2e_under_xvfb "$@"
e2e_scratch_home

# Keys and text through the X test extension to the window given the focus:
# synthetic events sent to a window lose their text.
keys() {
    local wid=$1
    shift
    xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
    xdotool key --delay 100 "$@"
}
type_in() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    xdotool type --delay 50 "$2"
}

# A marker in the clipboard, so a copy that has not arrived yet is not mistaken
# for an earlier one.
clear_clipboard() {
    printf 'e2e-marker' | xclip -selection clipboard -i
}

# What Ctrl+C in a window copies: a field's selected text, a message box's texts.
copied_text() {
    local i text=
    clear_clipboard
    keys "$1" ctrl+c
    for ((i = 0; i < 50; i++)); do
        text=$(timeout 5 xclip -selection clipboard -o 2>/dev/null) || true
        [ -n "$text" ] && [ "$text" != e2e-marker ] && break
        sleep 0.1
    done
    printf '%s' "$text"
}

# With LOBU_SHOTS set to a folder, pictures of the screen with each dialog open.
shot() {
    if [ -n "${LOBU_SHOTS:-}" ]; then
        sleep 0.3
        import -window root "$LOBU_SHOTS/$1.png"
    fi
}

e2e_start
main=$(e2e_window '^lobu')

keys "$main" ctrl+x
dlg=$(e2e_window '^Dialog$')
shot getparams
[ "$(copied_text "$dlg")" = 64 ] || fail "the points field does not propose 64"

# Typing replaces the selected preset; Enter presses OK.
type_in "$dlg" 12abc
keys "$dlg" Return
box=$(e2e_window '^lobu$')
shot message
grep -qx 'Please enter an integer.' <<<"$(copied_text "$box")" || fail "no integer message"
keys "$box" Return
for ((i = 0; i < 50; i++)); do e2e_has_window '^lobu$' || break; sleep 0.1; done
# The focus is back in the points field with its whole text selected.
[ "$(copied_text "$dlg")" = 12abc ] || fail "the points field is not selected after the message"
type_in "$dlg" 100
keys "$dlg" Tab
type_in "$dlg" 7
keys "$dlg" Return
for ((i = 0; i < 50; i++)); do e2e_has_window '^Dialog$' || break; sleep 0.1; done
e2e_has_window '^Dialog$' && fail "the dialog stayed open after a valid OK"

# The next dialog proposes the accepted values; Escape leaves them.
keys "$main" ctrl+x
dlg=$(e2e_window '^Dialog$')
[ "$(copied_text "$dlg")" = 100 ] || fail "the points field does not propose the accepted 100"
keys "$dlg" Escape
for ((i = 0; i < 50; i++)); do e2e_has_window '^Dialog$' || break; sleep 0.1; done
e2e_has_window '^Dialog$' && fail "Escape did not close the dialog"

# The About box, from the Help menu, closes with Enter and with Escape.
for key in Return Escape; do
    keys "$main" alt+h a
    about=$(e2e_window '^About lobu$')
    shot about
    keys "$about" "$key"
    for ((i = 0; i < 50; i++)); do e2e_has_window '^About lobu$' || break; sleep 0.1; done
    e2e_has_window '^About lobu$' && fail "$key did not close the About box"
done

# File, Exit.
keys "$main" alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "the program did not end cleanly (exit $E2E_RC)"
echo "dialogs: ok"
