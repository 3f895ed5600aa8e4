#!/usr/bin/env bash
# lobu-run --gif: a frame a step, the frame time asked for, and the refusals made
# before the run, each leaving no file. (That each frame is the step's --png is
# the widget test ExportPictureTest's.)
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

"$run" --seed 8 --width 120 --height 80 --points 100 --steps 3 --gif "$tmp/a.gif" >/dev/null 2>"$tmp/err"
rc=$?; check "a GIF run exits 0: $(cat "$tmp/err")" $rc
frames=$(identify -format '%m %wx%h %T\n' "$tmp/a.gif" 2>/dev/null | head -3)
[ "$frames" = "$(printf 'GIF 120x100 100\nGIF 120x100 100\nGIF 120x100 100')" ]
check "three frames of the client area, one second each: $frames" $?
[ "$(identify "$tmp/a.gif" 2>/dev/null | wc -l)" = 3 ]
check "no more frames than steps" $?

"$run" --seed 8 --width 120 --height 80 --points 100 --steps 2 --frame-time 40 --cells --gif "$tmp/b.gif" >/dev/null 2>&1
rc=$?; check "--frame-time with --cells exits 0" $rc
[ "$(identify -format '%T ' "$tmp/b.gif" 2>/dev/null)" = "4 4 " ]
check "frames of 40 ms: $(identify -format '%T ' "$tmp/b.gif" 2>/dev/null)" $?

while IFS='|' read -r name args message; do
  rm -f "$tmp/r.gif"
  # shellcheck disable=SC2086
  "$run" --seed 8 --points 100 $args --gif "$tmp/r.gif" >/dev/null 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] && grep -qF -- "$message" "$tmp/err" && [ ! -e "$tmp/r.gif" ]
  check "$name: exit 2 with '$message', no file (rc $rc: $(cat "$tmp/err"))" $?
done <<'ROWS'
no steps|--steps 0|the animation would have no frames
frame time too short|--frame-time 5|--frame-time must be from 10 to 655350
frame time too long|--frame-time 655351|--frame-time must be from 10 to 655350
wider than a GIF says|--width 65536 --height 10 --steps 1|an animation is at most 65535 pixels a side
ROWS

"$run" --seed 8 --points 100 --steps 1 --gif "$tmp" >/dev/null 2>"$tmp/err"
rc=$?; check "a folder as the GIF: exit 2 ($rc)" $([ $rc -eq 2 ] && echo 0 || echo 1)

[ $fails -eq 0 ] && echo "gif: all checks passed"
exit $((fails != 0))
