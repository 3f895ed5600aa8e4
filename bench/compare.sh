#!/usr/bin/env bash
# Times lobu-run as a whole process: indexed against --exhaustive (same output
# required), against a numpy/scipy peer (runs alternated), and its peak memory.
#   bench/compare.sh [BUILD_DIR] [REPEATS]
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
LOBU_BENCH_PEER=1 bash tools/setup.sh
build=${1:-build}
repeats=${2:-5}
run=$build/lobu-run/lobu-run
args=(--seed 5 --width 1000 --height 700 --points 10000 --max-steps 100)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

source "$(dirname "$0")/timing.bash"

echo "| run | indexed s | exhaustive s | ratio |"
echo "|---|---|---|---|"
for steps in 15 18; do
  for i in $(seq "$repeats"); do wall "$run" "${args[@]}" --steps "$steps"; done | median >"$tmp/i"
  cp "$tmp/out" "$tmp/indexed"
  e=$(wall "$run" "${args[@]}" --steps "$steps" --exhaustive)
  cmp -s "$tmp/indexed" "$tmp/out" || { echo "outputs differ at $steps steps" >&2; exit 1; }
  i=$(cat "$tmp/i")
  echo "| to step $steps | $i | $e | $(awk -v a="$e" -v b="$i" 'BEGIN {printf "%.0fx", a / b}') |"
done
for i in $(seq "$repeats"); do wall "$run" "${args[@]}" --steps 20; done | median >"$tmp/i"
echo "| to step 20 | $(cat "$tmp/i") | | |"

echo
echo "| to step | lobu-run s | numpy + cKDTree s | ratio |"
echo "|---|---|---|---|"
for steps in 18 20; do
  : >"$tmp/l"; : >"$tmp/p"
  for i in $(seq "$repeats"); do
    wall "$run" "${args[@]}" --steps "$steps" >>"$tmp/l"
    wall /usr/bin/python3 bench/peer_ckdtree.py "$steps" >>"$tmp/p"
  done
  l=$(median <"$tmp/l"); p=$(median <"$tmp/p")
  echo "| $steps | $l | $p | $(awk -v a="$p" -v b="$l" 'BEGIN {printf "%.1fx", a / b}') |"
done

echo
# What step 20 adds: its peak resident size against the run that stops at 19
# (where the document of step 19 is the baseline), and the document's arrays.
m19=$(/usr/bin/time -f %M "$run" "${args[@]}" --steps 19 2>&1 >/dev/null | tail -1)
m20=$(/usr/bin/time -f %M "$run" "${args[@]}" --steps 20 2>&1 >/dev/null | tail -1)
arrays=$(( (1 << 19) * 32 / 1024 ))
echo "peak KiB to step 19: $m19; to step 20: $m20; step 20 adds $((m20 - m19)) KiB;" \
     "the document's codebook arrays at step 20: $arrays KiB"
