#!/usr/bin/env bash
# A million uniform points to step 12, with --lloyd 10 after every step and without:
# lobu-run --input as a whole process (reading the file included), runs alternated,
# medians and bests of REPEATS; both on every processor, and the iterated run's
# output checked against one thread. With OLD given, that build's plain run too.
#   bench/lloyd.sh NEW_LOBU_RUN [REPEATS] [OLD_LOBU_RUN]
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
new=$1 repeats=${2:-5} old=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/timing.bash"

awk 'BEGIN { srand(5); print "x,y"; for (i = 0; i < 1000000; ++i) printf "%.9g,%.9g\n", rand() * 1000, rand() * 700 }' \
  >"$tmp/points.csv"
args=(--seed 5 --width 1000 --height 700 --max-steps 100 --input "$tmp/points.csv" --steps 12)
for f in plain lloyd old; do : >"$tmp/$f"; done
for i in $(seq "$repeats"); do
  wall "$new" "${args[@]}" >>"$tmp/plain"
  wall "$new" "${args[@]}" --lloyd 10 >>"$tmp/lloyd"
  cp "$tmp/out" "$tmp/lloyd.out"
  [ -n "$old" ] && wall "$old" "${args[@]}" >>"$tmp/old"
done
LOBU_THREADS=1 "$new" "${args[@]}" --lloyd 10 >"$tmp/one.out"
cmp -s "$tmp/lloyd.out" "$tmp/one.out" || { echo "one thread differs" >&2; exit 1; }
[ "$(grep -c '^Lloyd iteration ' "$tmp/lloyd.out")" = 120 ] || { echo "not 120 iterations" >&2; exit 1; }
cell() { echo "$(median <"$tmp/$1") (best $(best <"$tmp/$1"))"; }
p=$(median <"$tmp/plain") l=$(median <"$tmp/lloyd")
echo "| 12 steps s | 12 steps, --lloyd 10 s | ratio |$( [ -n "$old" ] && echo " 12 steps, before s |")"
echo "|---|---|---|$( [ -n "$old" ] && echo "---|")"
echo "| $(cell plain) | $(cell lloyd) | $(awk -v a="$l" -v b="$p" 'BEGIN {printf "%.1fx", a / b}') |$( [ -n "$old" ] && echo " $(cell old) |")"
