#!/usr/bin/env bash
# LBG's stopping rule against its iterations: a million uniform points to step 12
# with --lloyd 10, and with --lloyd 10 --converge 0 (the squared error measured
# after every step and iteration), on one thread and on every processor. The two
# runs make different numbers of iterations, so the ratio is of seconds per
# iteration. Medians of REPEATS, runs alternated; with OLD given, its runs too.
#   bench/converge.sh NEW_LOBU_RUN [REPEATS] [OLD_LOBU_RUN]
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
new=$1 repeats=${2:-5} old=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/timing.bash"

awk 'BEGIN { srand(5); print "x,y"; for (i = 0; i < 1000000; ++i) printf "%.9g,%.9g\n", rand() * 1000, rand() * 700 }' \
  >"$tmp/points.csv"
args=(--seed 5 --width 1000 --height 700 --max-steps 100 --input "$tmp/points.csv" --steps 12 --lloyd 10)
iterations() { grep -c '^Lloyd iteration ' "$tmp/out"; }
echo "| build | threads | --lloyd 10 s (iterations) | --converge 0 s (iterations) | ratio a iteration |"
echo "|---|---|---|---|---|"
for build in new old; do
  bin=$new
  [ "$build" = old ] && { [ -n "$old" ] || continue; bin=$old; }
  for threads in 1 "$(nproc)"; do
    : >"$tmp/plain"
    : >"$tmp/conv"
    for i in $(seq "$repeats"); do
      LOBU_THREADS=$threads wall "$bin" "${args[@]}" >>"$tmp/plain"
      np=$(iterations)
      LOBU_THREADS=$threads wall "$bin" "${args[@]}" --converge 0 >>"$tmp/conv"
      nc=$(iterations)
    done
    p=$(median <"$tmp/plain") c=$(median <"$tmp/conv")
    echo "| $build | $threads | $p ($np) | $c ($nc) | $(awk -v p="$p" -v c="$c" -v np="$np" -v nc="$nc" 'BEGIN {printf "%.2fx", (c / nc) / (p / np)}') |"
  done
done
