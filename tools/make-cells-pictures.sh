#!/usr/bin/env bash
# Regenerates the README's pictures of the codebook's cells in docs/ from lobu-run:
# tools/make-cells-pictures.sh [BUILD_DIR] (default build).
set -euo pipefail
cd "$(dirname "$0")/.."
run=${1:-build}/tools/lobu-run
[ -x "$run" ] || { echo "make-cells-pictures: build lobu-run first ($run)" >&2; exit 1; }
mkdir -p docs

# One step, without and with the cells: the same seed, size and points.
"$run" --seed 2024 --width 560 --height 360 --points 400 --steps 4 --png docs/cells-step4-plain.png >/dev/null
"$run" --seed 2024 --width 560 --height 360 --points 400 --steps 4 --png docs/cells-step4.png --cells >/dev/null

# The classic data set: Anscombe's quartet, four entries after three steps, sixteen after five.
"$run" --seed 1 --input docs/anscombe.csv --steps 3 --png docs/cells-anscombe-3.png --cells >/dev/null
"$run" --seed 1 --input docs/anscombe.csv --steps 5 --png docs/cells-anscombe-5.png --cells >/dev/null
echo "make-cells-pictures: docs/cells-step4-plain.png docs/cells-step4.png docs/cells-anscombe-3.png docs/cells-anscombe-5.png"
