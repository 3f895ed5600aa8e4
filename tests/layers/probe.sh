#!/usr/bin/env bash
# The layers' order as the build holds it. Each argument is pass:TARGET or
# fail:TARGET:HEADER, a probe object that includes one header from one layer: a
# pass must compile, a fail must fail for want of that very header (and for no
# other reason). refuse:TARGET:WHAT is a message map probe that names a handler
# it may not (WHAT: OTHER_CLASS or UNCHECKED) and must fail by the map's check.
# Last, tools/check-includes.sh must refuse a relative include.
#   probe.sh BUILD_DIR SOURCE_DIR PROBE...
set -uo pipefail
build=$1 source=$2
shift 2
status=0
for probe in "$@"; do
  IFS=: read -r want target header <<<"$probe"
  out=$(cmake --build "$build" --target "$target" 2>&1)
  rc=$?
  if [ "$want" = pass ]; then
    if [ $rc -ne 0 ]; then
      echo "FAIL: $target should compile:"; echo "$out" | tail -20; status=1
    else
      echo "ok: $target compiles"
    fi
  else
    # fail: for want of the header; refuse: by the message map's own check.
    case $want:$header in
      fail:*) why="$header: No such file" what="its layer may not include $header" ;;
      refuse:OTHER_CLASS) why="neither the map's nor one of its bases" what="its map names another class's handler" ;;
      refuse:UNCHECKED) why="AfxEntryOf<COtherTarget>" what="its map's entries are not checked" ;;
    esac
    if [ $rc -eq 0 ]; then
      echo "FAIL: $target compiled, but $what"; status=1
    elif ! grep -qF "$why" <<<"$out"; then
      echo "FAIL: $target failed, but not because $what:"; echo "$out" | tail -20; status=1
    else
      echo "ok: $target is refused: $what"
    fi
  fi
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '#include "../view/PictureFormat.h"\n' >"$tmp/climbs.cpp"
printf '#include "experiment/FPoint.h"\n' >"$tmp/by_layer.cpp"
if bash "$source/tools/check-includes.sh" "$tmp/climbs.cpp" >/dev/null 2>&1; then
  echo 'FAIL: check-includes let "../view/PictureFormat.h" pass'; status=1
elif ! bash "$source/tools/check-includes.sh" "$tmp/by_layer.cpp" >/dev/null; then
  echo 'FAIL: check-includes refused "experiment/FPoint.h"'; status=1
else
  echo "ok: check-includes refuses climbing includes"
fi
exit $status
