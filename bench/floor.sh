#!/usr/bin/env bash
# lobu-run beside the floor (bench_Floor: the split, the means and the error's sum,
# every nearest entry given for free), step by step: 10000 points at steps 18 and
# 20, a million uniform points at step 20, all on one thread. A step of lobu-run is
# the whole run to it less the whole run to the step before (medians of REPEATS,
# runs alternated), its peak the run's peak resident memory less that of the run
# to step 1; the floor's are its own step's time and peak beyond its points.
#   bench/floor.sh LOBU_RUN BENCH_FLOOR [REPEATS]
set -euo pipefail
export LC_ALL=C LOBU_THREADS=1
run=$1 floor=$2 repeats=${3:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/timing.bash"

awk 'BEGIN { srand(5); print "x,y"; for (i = 0; i < 1000000; ++i) printf "%.9g,%.9g\n", rand() * 1000, rand() * 700 }' \
  >"$tmp/points.csv"
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
echo "| points | step | lobu-run ms | floor ms | ratio | lobu-run peak beyond step 1 KiB | floor's KiB | ratio |"
echo "|---|---|---|---|---|---|---|---|"
for size in "10000 18" "10000 20" "1000000 20"; do
  read -r n k <<<"$size"
  if [ "$n" = 10000 ]; then
    args=(--seed 5 --width 1000 --height 700 --points 10000 --max-steps 100)
  else
    args=(--seed 5 --width 1000 --height 700 --max-steps 100 --input "$tmp/points.csv")
  fi
  : >"$tmp/at"
  : >"$tmp/before"
  : >"$tmp/floor"
  for i in $(seq "$repeats"); do
    wall "$run" "${args[@]}" --steps "$k" >>"$tmp/at"
    wall "$run" "${args[@]}" --steps $((k - 1)) >>"$tmp/before"
    "$floor" "$n" "$k" | awk -v k="$k" '$1 == "step" && $2 == k ":" {print $5}' >>"$tmp/floor"
  done
  step=$(awk -v a="$(median <"$tmp/at")" -v b="$(median <"$tmp/before")" 'BEGIN {printf "%.1f", (a - b) * 1000}')
  fl=$(median <"$tmp/floor")
  mem=$(($(peak "$run" "${args[@]}" --steps "$k") - $(peak "$run" "${args[@]}" --steps 1)))
  flmem=$("$floor" "$n" "$k" | awk '$1 == "peak" {print $4}')
  echo "| $n | $k | $step | $fl | $(awk -v a="$step" -v b="$fl" 'BEGIN {printf "%.1fx", a / b}') | $mem | $flmem | $(awk -v a="$mem" -v b="$flmem" 'BEGIN {printf "%.1fx", a / b}') |"
done
