#!/usr/bin/env bash
# Times lobu-run's cells picture as a whole process: a 10000-point run to 16 steps
# (65536 entries) on a 1000 x 700 area, without a picture, with the plain picture
# and with the cells under it.
#   bench/cells.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
repeats=${2:-5}
run=$build/lobu-run/lobu-run
args=(--seed 5 --width 1000 --height 700 --points 10000 --max-steps 16 --steps 16)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Wall seconds and peak kilobytes of one run.
wall() { /usr/bin/time -f '%e %M' -o "$tmp/t" "$@" >/dev/null; cat "$tmp/t"; }
median() { sort -g | awk '{a[NR]=$0} END {print a[int((NR+1)/2)]}'; }

echo "| run | s | peak MB |"
echo "|---|---|---|"
while IFS='|' read -r name extra; do
  # shellcheck disable=SC2086
  m=$(for i in $(seq "$repeats"); do wall "$run" "${args[@]}" $extra; done | median)
  echo "| $name | ${m% *} | $(( ${m#* } / 1024 )) |"
done <<CASES
steps only|
plain PNG|--png $tmp/p.png
cells PNG|--png $tmp/c.png --cells
cells SVG|--svg $tmp/c.svg --cells
CASES
