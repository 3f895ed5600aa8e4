#!/usr/bin/env bash
# lobu --help and --version answer on standard output and exit, as lobu-run does:
# no display, no window, no settings touched. The usage names every switch the
# manual page lists.
set -uo pipefail
LOBU=$(realpath "$1")
RUN=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
man="$here/../../dist/lobu.1.in"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# Without a display a window could not even be tried: Qt would abort.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config
mkdir -p "$HOME"
run_bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$LOBU" "$@"; }

run_bare --help >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" = 0 ] || fail "--help: exit $rc: $(cat "$tmp/err")"
[ -s "$tmp/err" ] && fail "--help wrote to standard error: $(cat "$tmp/err")"
grep -q '^usage: lobu ' "$tmp/out" || fail "--help printed no usage: $(cat "$tmp/out")"
# Every switch of the manual's OPTIONS section, e.g. ".BI /p \" file\"" or ".BR /Unregister \", \" /Unregserver".
switches=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$man" | grep -E '^\.B[IR]? ' | grep -oE '/[A-Za-z]+' | sort -u)
[ -n "$switches" ] || fail "no switches found in the manual page"
for s in $switches --help --version; do
  grep -qF -- "$s" "$tmp/out" || fail "--help does not name $s"
done

run_bare --version >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" = 0 ] || fail "--version: exit $rc: $(cat "$tmp/err")"
want="lobu $("$RUN" --version | sed 's/^lobu-run //')"
[ "$(cat "$tmp/out")" = "$want" ] || fail "--version printed '$(cat "$tmp/out")', not '$want'"

# The answer wins wherever the switch stands, and nothing is written.
run_bare /p somefile --version >"$tmp/out" 2>"$tmp/err"
[ "$?" = 0 ] && [ "$(cat "$tmp/out")" = "$want" ] || fail "--version after other arguments: $(cat "$tmp/out" "$tmp/err")"
[ -e "$XDG_CONFIG_HOME/Local AppWizard-Generated Applications" ] && fail "the settings were touched"

[ "$fails" -eq 0 ] && echo "all help and version checks passed"
exit $((fails > 0))
