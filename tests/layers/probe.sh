#!/usr/bin/env bash
# The layers' order as the build holds it. Each argument is pass:TARGET or
# fail:TARGET:HEADER, a probe object that includes one header from one layer: a
# pass must compile, a fail must fail for want of that very header (and for no
# other reason). Last, tools/check-includes.sh must refuse a relative include.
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
  elif [ $rc -eq 0 ]; then
    echo "FAIL: $target compiled, but its layer may not include $header"; status=1
  elif ! grep -qF "$header: No such file" <<<"$out"; then
    echo "FAIL: $target failed, but not for want of $header:"; echo "$out" | tail -20; status=1
  else
    echo "ok: $target cannot include $header"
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
