#!/usr/bin/env bash
# Configures and builds one build tree: tools/build.sh DIR [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
# ccache (when installed) shares objects between build trees and checkouts.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
# One compiler a core, but no more than the memory holds (about 1.5 GiB for the largest
# Qt test units): several builds at once on one machine must not end in the OOM killer.
jobs=$(nproc)
mem_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
if [ "${mem_kib:-0}" -gt 0 ]; then
  by_mem=$((mem_kib / 1572864))
  [ "$by_mem" -lt 1 ] && by_mem=1
  [ "$by_mem" -lt "$jobs" ] && jobs=$by_mem
fi
# LOBU_JOBS=N sets the number by hand (several builds sharing one machine).
jobs=${LOBU_JOBS:-$jobs}
cmake --build "$dir" -- -j"$jobs"
