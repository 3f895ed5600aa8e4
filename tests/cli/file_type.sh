#!/usr/bin/env bash
# The experiment file type as the desktop sees it: the shared-mime-info package
# file, taken into a database of its own, names a saved experiment by its name
# (*.lobu) and by its first line whatever its name; a points file stays text.
set -u
run=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$here/../lib/check.bash"

mkdir -p "$tmp/share/mime/packages" "$tmp/files"
cp /usr/share/mime/packages/freedesktop.org.xml "$tmp/share/mime/packages/"
cp "$root/dist/io.github.lobu.lobu.mime.xml" "$tmp/share/mime/packages/io.github.lobu.lobu.xml"
update-mime-database "$tmp/share/mime" >"$tmp/update.txt" 2>&1
rc=$?; check "update-mime-database takes the file: $(cat "$tmp/update.txt")" $rc

"$run" --seed 3 --steps 2 --save "$tmp/files/saved.lobu" >/dev/null
cp "$tmp/files/saved.lobu" "$tmp/files/saved-without-extension"
printf 'x,y\n1,2\n3,4\n' >"$tmp/files/points.csv"
printf 'not an experiment\n' >"$tmp/files/named.lobu"
typeof() {
  XDG_DATA_DIRS=$tmp/share XDG_DATA_HOME=$tmp/none gio info -a standard::content-type "$1" |
    sed -n 's/^ *standard::content-type: //p'
}
while read -r file want; do
  got=$(typeof "$tmp/files/$file")
  [ "$got" = "$want" ]
  rc=$?; check "$file: $want, not '$got'" $rc
done <<'ROWS'
saved.lobu application/x-lobu-experiment
saved-without-extension application/x-lobu-experiment
named.lobu application/x-lobu-experiment
points.csv text/csv
ROWS

[ "$fails" -eq 0 ] && echo "all passed"
exit "$fails"
