#!/usr/bin/env bash
# Help > Language with real keys under openbox: English is remembered and shown from the
# next start (the parameter dialog titled in English), Romanian likewise back again,
# its dialog titled as written.
# Usage: language_openbox.sh <lobu> <lobu-run>
set -euo pipefail
export E2E_WM=openbox E2E_SCREEN=${E2E_SCREEN:-1280x720}
source "$(dirname "$0")/lib/session.bash"
e2e_session "$@"

# Starts lobu, chooses the language by its mnemonic, says the box, exits.
choose() {
    local key=$1 box wid
    e2e_start
    wid=$(e2e_window '^lobu - Lobu1$' 60)
    e2e_wait_focus "$wid" "the main window"
    e2e_press alt+h l "$key"
    box=$(e2e_window '^lobu$' 10)
    e2e_wait_focus "$box" "the language's message box"
    e2e_box_text "$box" >"$E2E_TMP/box.txt"
    e2e_dismiss "$box"
    e2e_wait_focus "$wid" "the main window after the box"
    e2e_exit_program
    [ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
}

# Starts lobu, waits for the parameter dialog its key opens by the title given, accepts
# it, steps twice and takes pictures of the window and its Edit menu.
dialog_title() {
    local shot=$1 wid
    e2e_start
    wid=$(e2e_window '^lobu - Lobu1$' 60)
    e2e_wait_focus "$wid" "the main window"
    e2e_press ctrl+x
    e2e_window "$2" 10 >/dev/null
    e2e_shot_stable root "$shot"
    e2e_press Return
    e2e_wait_gone "$2" "the parameter dialog did not close"
    e2e_press ctrl+c ctrl+c
    e2e_wait_idle
    e2e_press alt+e
    e2e_shot_stable root "$shot-menu"
    e2e_press Escape Escape
    e2e_exit_program
    [ "$E2E_RC" = 0 ] || fail "exit code $E2E_RC"
}

choose e
grep -q 'lobu shows its texts in English from its next start.' "$E2E_TMP/box.txt" ||
    fail "the box said: $(cat "$E2E_TMP/box.txt")"
[ "$(e2e_setting Settings Language)" = en ] || fail "English was not remembered"
dialog_title english '^New experiment$'

choose r
grep -q 'lobu isi arata textele in romana de la urmatoarea pornire.' "$E2E_TMP/box.txt" ||
    fail "the box said: $(cat "$E2E_TMP/box.txt")"
[ -z "$(e2e_setting Settings Language)" ] || fail "Romanian left a language in the settings"
dialog_title romanian '^Dialog$'
echo ok
