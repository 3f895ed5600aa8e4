#!/usr/bin/env bash
# Renders the PNG icons from dist/icons/lobu.svg (rsvg-convert, package
# librsvg2-bin). Run it after changing the SVG and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")"
for n in 16 32 48 256; do
  rsvg-convert -w "$n" -h "$n" -o "lobu-$n.png" lobu.svg
done
