#!/usr/bin/env bash
# The recent-file list and the preview setting survive from one run of the program
# to the next, in the settings file under a scratch configuration folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/session.bash"
e2e_session "$@"

mkdir -p "$HOME/docs"
: >"$HOME/docs/first"
: >"$HOME/docs/second"
ln -s "$HOME/docs/first" "$HOME/docs/link-to-first"
first=$(realpath "$HOME/docs/first")
second=$(realpath "$HOME/docs/second")
cd "$HOME/docs"

expect_list() {
    local i want got
    for i in 1 2 3 4; do
        want=${!i:-}
        got=$(e2e_setting 'Recent%20File%20List' "File$i")
        [ "$got" = "$want" ] || fail "File$i is '$got', expected '$want' ($(cat "$E2E_INI"))"
    done
}

# A file named on the command line: its window, then the list holds it.
e2e_start first
wid=$(e2e_window '^lobu - first$')
e2e_exit_program
expect_list "$first"

e2e_start second
e2e_window '^lobu - second$' >/dev/null
e2e_exit_program
expect_list "$second" "$first"

# The same file through a link moves to the top rather than coming in twice.
e2e_start link-to-first
e2e_window '^lobu - ' >/dev/null
e2e_exit_program
expect_list "$first" "$second"

# A run that opens nothing writes the list back as it was read; PreviewPages stays unwritten.
e2e_start
e2e_window '^lobu - Lobu1$' >/dev/null
e2e_exit_program
expect_list "$first" "$second"
[ -z "$(e2e_setting Settings PreviewPages)" ] || fail "PreviewPages written though never set"

# A stored preview setting survives a run, and stale paths are kept as they are.
cat >"$E2E_INI" <<INI
[Recent%20File%20List]
File1=/no/longer/there
File2=$first

[Settings]
PreviewPages=2
INI
e2e_start
e2e_window '^lobu - Lobu1$' >/dev/null
e2e_exit_program
expect_list /no/longer/there "$first"
[ "$(e2e_setting Settings PreviewPages)" = 2 ] || fail "PreviewPages not kept: $(cat "$E2E_INI")"

# A malformed settings file does not stop the program; the next save mends it.
printf '\x00\xff[Recent%%20File%%20List\nFile1\n=\n[[[\n' >"$E2E_INI"
e2e_start second
e2e_window '^lobu - second$' >/dev/null
e2e_exit_program
expect_list "$second"

# A configuration folder that cannot be written: the program runs and says so on
# exit, in a message box naming the file and the cause, and on standard error.
rm -rf "$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
: >"$XDG_CONFIG_HOME/Local AppWizard-Generated Applications"
e2e_start first
wid=$(e2e_window '^lobu - first$')
e2e_keys "$wid" alt+f x 2>/dev/null || true
box=$(e2e_window '^lobu$')
text=$(e2e_box_text "$box")
grep -qF "The settings could not be saved in $E2E_INI: Not a directory." <<<"$text" ||
    fail "the message does not name the file and the cause: $text"
e2e_dismiss "$box"
e2e_wait_exit 20
grep -q 'cannot write the settings' "$E2E_TMP/err.txt" || fail "no warning on standard error: $(cat "$E2E_TMP/err.txt")"
echo PASS
