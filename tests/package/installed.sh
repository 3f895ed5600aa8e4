#!/usr/bin/env bash
# The .deb as a user meets it: made by CPack from a build tree, installed with
# apt-get, started through its desktop entry's command under Xvfb and a window
# manager, its batch runner and man pages checked, then removed again, leaving
# the machine's packages as they were. Installing needs root: as anyone else it
# says so and exits 77, which ctest (package.installed) reports as skipped.
#   tests/package/installed.sh [BUILD_DIR]      (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# The window part, run again by this script inside its own X server.
if [ "${1:-}" = --window ]; then
    cmd=$2
    tmp=$(mktemp -d)
    export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run
    mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    pids=()
    trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"' EXIT
    fail() { echo "FAIL: $*" >&2; exit 1; }

    openbox --sm-disable >"$tmp/openbox.txt" 2>&1 &
    pids+=($!)
    for ((i = 0; i < 100; i++)); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
    wmctrl -m 2>/dev/null | grep -q '^Name: Openbox' || fail "openbox did not start: $(cat "$tmp/openbox.txt")"

    # shellcheck disable=SC2086 # the desktop entry's command, split as a launcher does
    $cmd >"$tmp/out.txt" 2>"$tmp/err.txt" &
    pid=$!
    pids+=("$pid")
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^lobu' 2>/dev/null | head -1) || true
    [ -n "$wid" ] || fail "no lobu window (stderr: $(cat "$tmp/err.txt"))"
    [ "$(readlink "/proc/$pid/exe")" = /usr/bin/lobu ] || fail "'$cmd' did not run /usr/bin/lobu"
    title=
    for ((i = 0; i < 50; i++)); do
        title=$(xdotool getwindowname "$wid")
        [ "$title" = "lobu - Lobu1" ] && break
        sleep 0.1
    done
    [ "$title" = "lobu - Lobu1" ] || fail "the window is titled '$title'"
    # Alt+F4 through the window manager, as a user closes it.
    xdotool windowactivate --sync "$wid" 2>/dev/null || true
    xdotool key --delay 100 alt+F4
    for ((i = 0; i < 200; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && fail "lobu did not end after Alt+F4"
    rc=0
    wait "$pid" || rc=$?
    [ "$rc" = 0 ] || fail "lobu ended with status $rc"
    echo "window: '$title', closed with Alt+F4"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "package test: not run: installing and removing a package needs root" >&2
    exit 77
fi
build=$(cd "${1:-$here/../../build}" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'ok installed'; }
packages() { dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort; }
names() { dpkg-query -W -f='${Package}\n' | sort -u; }
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg may hold the lock for a moment.
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)

installed lobu && fail "a lobu package is installed already; remove it before this test"

echo "== package: cpack"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >"$build/package-cpack.log") || {
    cat "$build/package-cpack.log"
    fail "cpack failed"
}
debs=("$build"/package/lobu_*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no lobu_*.deb"
deb=${debs[0]}
echo "== package: lintian"
# No error and no warning: one we accept is answered in the package's overrides,
# each override under a comment that gives its reason.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$build/package-lintian.log" 2>&1 || {
    cat "$build/package-lintian.log"
    fail "lintian reports errors or warnings on $(basename "$deb")"
}
grep -E '^[EW]: ' "$build/package-lintian.log" && fail "lintian reports errors or warnings"
overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/lintian/overrides/lobu) ||
    fail "the package holds no lintian overrides file"
awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
     { if (!reason) { print "override without a reason: " $0; bad = 1 } }
     END { exit bad }' <<<"$overrides" || fail "every lintian override needs a comment with its reason"
listing=$(dpkg-deb -c "$deb")
for f in ./usr/share/doc/lobu/copyright ./usr/share/doc/lobu/changelog.Debian.gz \
    ./usr/share/man/man1/lobu.1.gz ./usr/share/man/man1/lobu-run.1.gz; do
    grep -q " $f\$" <<<"$listing" || fail "the package lacks $f"
done
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/lobu/copyright)
grep -q '^License: Expat' <<<"$copyright" || fail "the copyright file does not give the MIT (Expat) licence"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "lobu developers <lobu@users.noreply.github.com>" ] ||
    fail "the maintainer is '$(dpkg-deb -f "$deb" Maintainer)'"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib, which the binaries need"
done

before=$(packages)
before_names=$(names)
cleanup() {
    # Whatever this test installed goes again, on success and failure alike.
    installed lobu && "${apt[@]}" purge lobu >/dev/null 2>&1 || true
    local added
    added=$(comm -13 <(echo "$before_names") <(names))
    # shellcheck disable=SC2086
    [ -n "$added" ] && "${apt[@]}" purge $added >/dev/null 2>&1 || true
}
trap cleanup EXIT

echo "== package: apt-get install ./$(basename "$deb")"
(cd "$(dirname "$deb")" && "${apt[@]}" install "./$(basename "$deb")" >"$build/package-install.log" 2>&1) || {
    cat "$build/package-install.log"
    fail "apt-get install failed"
}
mapfile -t files < <(dpkg -L lobu | while read -r f; do [ -f "$f" ] && echo "$f"; done)
printf '  %s\n' "${files[@]}"

[ "$(command -v lobu)" = /usr/bin/lobu ] || fail "lobu is not on PATH as /usr/bin/lobu"
[ "$(command -v lobu-run)" = /usr/bin/lobu-run ] || fail "lobu-run is not on PATH as /usr/bin/lobu-run"

desktop=(/usr/share/applications/*lobu*.desktop)
[ -f "${desktop[0]}" ] || fail "no desktop entry installed"
desktop-file-validate "${desktop[0]}" || fail "desktop-file-validate refused ${desktop[0]}"
metainfo=(/usr/share/metainfo/*lobu*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no metainfo installed"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli refused ${metainfo[0]}"
for n in 16 32 48 256; do
    png=/usr/share/icons/hicolor/${n}x$n/apps/lobu.png
    file "$png" | grep -q "PNG image data, $n x $n" || fail "$png is not a $n by $n PNG"
done
grep -q '<svg' /usr/share/icons/hicolor/scalable/apps/lobu.svg || fail "no scalable icon"
grep -qx 'Icon=lobu' "${desktop[0]}" || fail "the desktop entry does not name the icon lobu"
# The experiment file type: declared by the entry and the metainfo, and taken into
# the system's database by the shared-mime-info trigger.
grep -qx 'MimeType=application/x-lobu-experiment;' "${desktop[0]}" || fail "the desktop entry declares no file type"
grep -q '<mediatype>application/x-lobu-experiment</mediatype>' "${metainfo[0]}" || fail "the metainfo declares no file type"
[ -f /usr/share/mime/packages/io.github.lobu.lobu.xml ] || fail "no shared-mime-info package file installed"
grep -qs 'pattern="\*.lobu"' /usr/share/mime/application/x-lobu-experiment.xml ||
    fail "the MIME database does not know application/x-lobu-experiment after the install"
for set in anscombe clusters gradient moons ring; do
    [ -f "/usr/share/lobu/data/$set.csv" ] || fail "no data set $set.csv installed"
done
for signal in landscape.pgm tune.wav; do
    [ -f "/usr/share/lobu/data/$signal" ] || fail "no example signal $signal installed"
done

contents=$(dpkg-deb -c "$deb")
for page in lobu lobu-run; do
    grep -q "/usr/share/man/man1/$page.1" <<<"$contents" || fail "the package holds no man page $page.1"
done
# Slim images tell dpkg to leave manual pages out; there man has nothing to find.
if grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    echo "man pages: left out by this machine's dpkg configuration; man -w not tried"
else
    for page in lobu lobu-run; do
        where=$(man -w "$page") || fail "man -w $page found nothing"
        [[ $where == /usr/share/man/man1/* ]] || fail "man -w $page gave $where"
    done
    grep -q 'EXIT STATUS' <<<"$(MANWIDTH=80 man lobu-run 2>/dev/null)" || fail "man lobu-run does not render"
fi

# The installed batch runner gives the build's results.
/usr/bin/lobu-run --seed 1 --steps 3 >"$build/package-run.txt"
"$build/lobu-run/lobu-run" --seed 1 --steps 3 | cmp - "$build/package-run.txt" ||
    fail "the installed lobu-run differs from the build's"
[ "$(/usr/bin/lobu-run --version)" = "$("$build/lobu-run/lobu-run" --version)" ] || fail "--version differs"
# Pictures are drawn by the installed twin in libexec, the same pixels as the build's.
/usr/bin/lobu-run --seed 1 --steps 3 --png "$build/package-run.png" >/dev/null || fail "the installed lobu-run draws no picture"
"$build/lobu-run/lobu-run" --seed 1 --steps 3 --png "$build/build-run.png" >/dev/null
cmp -s "$build/package-run.png" "$build/build-run.png" || fail "the installed lobu-run draws another picture"
grep -c '^Step ' "$build/package-run.txt" | grep -qx 3 || fail "three steps were not printed"

# The desktop entry's command, without its field codes.
cmd=$(sed -n 's/^Exec=//p' "${desktop[0]}" | sed 's/ *%[fFuU]//g')
[ "$cmd" = lobu ] || fail "the desktop entry runs '$cmd'"
xvfb-run -a -s '-screen 0 1280x800x24' bash "$here/installed.sh" --window "$cmd" || fail "the installed lobu did not start and end cleanly"

echo "== package: apt-get remove lobu (purge)"
"${apt[@]}" purge lobu >"$build/package-remove.log" 2>&1 || {
    cat "$build/package-remove.log"
    fail "apt-get purge failed"
}
installed lobu && fail "lobu is still installed"
for f in "${files[@]}"; do
    [ ! -e "$f" ] || fail "$f is left after removal"
done
cleanup
trap - EXIT
after=$(packages)
[ "$before" = "$after" ] || fail "the installed packages differ from before: $(diff <(echo "$before") <(echo "$after") | head)"
[ -z "$(command -v lobu || true)" ] || fail "lobu is still on PATH"
echo "package test: ok"
