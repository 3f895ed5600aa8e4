#!/usr/bin/env bash
# Regenerates the README's pictures of the codebook's cells in docs/ from lobu-run:
# tools/make-cells-pictures.sh [BUILD_DIR] (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
run=${1:-build}/tools/lobu-run
[ -x "$run" ] || { echo "make-cells-pictures: build lobu-run first ($run)" >&2; exit 1; }
mkdir -p docs

# One step, without and with the cells: the same seed, size and points.
"$run" --seed 2024 --width 480 --height 320 --points 400 --steps 4 --png docs/step4.png >/dev/null
"$run" --seed 2024 --width 480 --height 320 --points 400 --steps 4 --png docs/step4-cells.png --cells >/dev/null

# The classic data set: Anscombe's quartet, four entries after two steps, sixteen after four.
"$run" --seed 1 --input docs/anscombe.csv --steps 2 --png docs/anscombe-2.png --cells >/dev/null
"$run" --seed 1 --input docs/anscombe.csv --steps 4 --png docs/anscombe-4.png --cells >/dev/null
echo "make-cells-pictures: docs/step4.png docs/step4-cells.png docs/anscombe-2.png docs/anscombe-4.png"
