#!/usr/bin/env bash
# Fails, naming them, on quoted includes that climb out of the including file's
# folder ("../x.h", "a/../b.h"): the compiler looks next to the including file
# first, so such an include reaches any layer past the include roots that keep
# the layers apart. Every include names its layer from the top: "experiment/FPoint.h".
# With files named, checks those instead of every tracked source.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -gt 0 ]; then
  files=("$@")
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.inc')
else
  mapfile -t files < <(find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print | sort)
fi
if bad=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*/)?\.\.?/' "${files[@]}"); then
  echo "check-includes: includes relative to the including file's folder; name the layer instead:" >&2
  printf '  %s\n' "$bad" >&2
  exit 1
fi
echo "check-includes: ${#files[@]} files include by layer"
