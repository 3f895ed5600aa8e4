#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh DIR [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
# ccache (when installed) shares objects between build trees and checkouts.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
# moc does not rerun by itself for a Qt header that a glob found after the first
# configure (CMake 3.25 with Ninja), and the link then misses its vtable. Letting
# every moc step run again costs little: it only regenerates what changed.
find "$dir" -path '*_autogen/timestamp' -delete
cmake --build "$dir" -- -j"$(nproc)"
