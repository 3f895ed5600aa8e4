#!/usr/bin/env bash
# tools/start.sh on a machine without a display says so and what to do, and exits
# non-zero before it installs or builds anything, instead of Qt's abort.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$here/../lib/check.bash"
source "$root/tools/display.sh"

# name | environment | whether lobu can start
while IFS='|' read -r name env ok; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $env bash -c \
    "source '$root/tools/display.sh'; lobu_display_problem")
  rc=$?
  if [ "$ok" = yes ]; then
    [ $rc -eq 0 ] && [ -z "$out" ]
  else
    [ $rc -ne 0 ] && grep -q '^no display' <<<"$out" && grep -q 'xvfb-run' <<<"$out" &&
      grep -q 'QT_QPA_PLATFORM=offscreen' <<<"$out"
  fi
  rc=$?; check "$name: $out" $rc
done <<'ROWS'
nothing set||no
an X display|DISPLAY=:7|yes
a Wayland display|WAYLAND_DISPLAY=wayland-0|yes
offscreen|QT_QPA_PLATFORM=offscreen|yes
xcb without DISPLAY|QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY=wayland-0|no
wayland without WAYLAND_DISPLAY|QT_QPA_PLATFORM=wayland DISPLAY=:7|no
ROWS

# The script itself, from a copy of the tree's tools: it stops before setup.sh,
# which the copy replaces by a marker, so nothing is installed or built.
mkdir -p "$tmp/tree/tools"
cp "$root/tools/start.sh" "$root/tools/display.sh" "$tmp/tree/tools/"
printf 'touch "%s/setup-ran"\n' "$tmp" >"$tmp/tree/tools/setup.sh"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$tmp/tree/tools/start.sh" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ $rc -eq 1 ] && [ ! -e "$tmp/setup-ran" ] && [ ! -s "$tmp/out" ]
rc2=$?; check "start.sh without a display exits 1 before setting up (status $rc)" $rc2
grep -q '^start: no display: neither DISPLAY nor WAYLAND_DISPLAY is set' "$tmp/err" &&
  grep -q 'xvfb-run -a bash tools/start.sh' "$tmp/err"
rc=$?; check "and says what to do: $(cat "$tmp/err")" $rc
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$tmp/tree/tools/start.sh" --help >/dev/null 2>&1
[ -e "$tmp/setup-ran" ]
check "--help needs no display: start.sh goes on to set up" $?

[ "$fails" -eq 0 ] && echo "all passed"
exit "$fails"
