#!/usr/bin/env bash
# The parameter dialog and the About box in the running program, driven by real
# keys: bad input is reported in a box captioned "lobu", the corrected values are
# proposed the next time, and the About box closes with Enter and with Escape.
set -euo pipefail
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

type_in() {
    e2e_focus "$1"
    e2e_type "$2"
}

# With LOBU_SHOTS set to a folder, pictures of the screen with each dialog open.
shot() {
    [ -n "${LOBU_SHOTS:-}" ] && e2e_shot_stable root "$1"
    return 0
}

e2e_start
main=$(e2e_window '^lobu')

e2e_keys "$main" ctrl+x
dlg=$(e2e_window '^Dialog$')
shot getparams
[ "$(e2e_copied "$dlg")" = 64 ] || fail "the points field does not propose 64"

# Typing replaces the selected preset; Enter presses OK.
type_in "$dlg" 12abc
e2e_keys "$dlg" Return
box=$(e2e_window '^lobu$')
shot message
grep -qx 'Please enter an integer.' <<<"$(e2e_copied "$box")" || fail "no integer message"
e2e_keys "$box" Return
e2e_wait_gone '^lobu$' "the message box stayed open"
# The focus is back in the points field with its whole text selected.
[ "$(e2e_copied "$dlg")" = 12abc ] || fail "the points field is not selected after the message"
type_in "$dlg" 100
e2e_keys "$dlg" Tab
type_in "$dlg" 7
e2e_keys "$dlg" Return
e2e_wait_gone '^Dialog$' "the dialog stayed open after a valid OK"

# The next dialog proposes the accepted values; Escape leaves them.
e2e_keys "$main" ctrl+x
dlg=$(e2e_window '^Dialog$')
[ "$(e2e_copied "$dlg")" = 100 ] || fail "the points field does not propose the accepted 100"
e2e_keys "$dlg" Escape
e2e_wait_gone '^Dialog$' "Escape did not close the dialog"

# The About box, from the Help menu, closes with Enter and with Escape.
for key in Return Escape; do
    e2e_keys "$main" alt+h a
    about=$(e2e_window '^About lobu$')
    shot about
    e2e_keys "$about" "$key"
    e2e_wait_gone '^About lobu$' "$key did not close the About box"
done

# File, Exit.
e2e_keys "$main" alt+f x
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "the program did not end cleanly (exit $E2E_RC)"
echo "dialogs: ok"
