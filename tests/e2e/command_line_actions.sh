#!/usr/bin/env bash
# What the command line makes the program do first: a missing file is reported and
# ends the program, whose settings are still written back; "Unregister" removes the
# settings, with its message unless "Embedding" is given too; "dde" keeps the main
# window hidden.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/session.bash"
e2e_session "$@"
orgdir="$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
cd "$HOME"

# Settings the program would write back otherwise than it found them: an unusable
# preview page count is dropped when they are written.
seed_settings() {
    mkdir -p "$orgdir"
    printf '[Recent%%20File%%20List]\nFile1=/x/kept\n\n[Settings]\nPreviewPages=7\n' >"$E2E_INI"
}

# A file that cannot be opened: the file error, then the program ends with 0 and
# writes its settings back (nothing was added to the list).
seed_settings
e2e_start no-such-file
wid=$(e2e_window '^lobu$')
text=$(e2e_box_text "$wid")
grep -qF "$HOME/no-such-file" <<<"$text" || fail "the message does not name the file: $text"
# Looked at while the program still runs, settled with its message up (the wait
# fails if it has ended): no document was opened in place of the missing file.
e2e_wait_idle 30
e2e_has_window '^lobu - ' && fail "a document window opened: $(xdotool search --onlyvisible --name '^lobu - ' getwindowname %@)"
e2e_dismiss "$wid"
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "a missing file: exit $E2E_RC"
[ "$(e2e_setting 'Recent%20File%20List' File1)" = /x/kept ] || fail "settings lost: $(cat "$E2E_INI")"
[ -z "$(e2e_setting 'Recent%20File%20List' File2)" ] || fail "the missing file went into the list: $(cat "$E2E_INI")"
[ -z "$(e2e_setting Settings PreviewPages)" ] || fail "the settings were not written back: $(cat "$E2E_INI")"

# Unregister: message 61707, then the settings file and the empty folder are gone.
for switch in /Unregister -unregserver; do
    seed_settings
    e2e_start "$switch"
    wid=$(e2e_window '^lobu$')
    text=$(e2e_box_text "$wid")
    grep -qF 'System registry entries have been removed and the INI file (if any) was deleted.' <<<"$text" ||
        fail "unexpected message: $text"
    e2e_dismiss "$wid"
    e2e_wait_exit 20
    [ "$E2E_RC" = 0 ] || fail "$switch: exit $E2E_RC"
    [ ! -e "$E2E_INI" ] || fail "$switch left the settings file"
    [ ! -e "$orgdir" ] || fail "$switch left the empty organisation folder"
done

# With Embedding: no message at all; another program's settings keep the folder.
seed_settings
: >"$orgdir/other.ini"
e2e_start /Unregister /Embedding
e2e_wait_exit 20
[ "$E2E_RC" = 0 ] || fail "/Unregister /Embedding: exit $E2E_RC"
[ ! -e "$E2E_INI" ] || fail "/Unregister /Embedding left the settings file"
[ -f "$orgdir/other.ini" ] || fail "another program's settings were removed"
[ -s "$E2E_TMP/err.txt" ] && fail "/Unregister /Embedding wrote: $(cat "$E2E_TMP/err.txt")"
rm -f "$orgdir/other.ini"

# dde: the program runs with its main window hidden and serves nothing. Settled
# first: its settings sections exist (start-up read them) and it sits idle in its
# event loop, every request it made to the X server sent.
e2e_start /dde
for ((i = 0; i < 200; i++)); do
    grep -qx '\[Settings\]' "$E2E_INI" 2>/dev/null && break
    sleep 0.1
done
grep -qx '\[Settings\]' "$E2E_INI" 2>/dev/null || fail "/dde: start-up did not read the settings"
e2e_wait_idle 30
kill -0 "$E2E_PID" 2>/dev/null || fail "/dde ended the program"
e2e_has_window '^lobu' && fail "/dde showed a window"
kill "$E2E_PID"
echo PASS
