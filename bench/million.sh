#!/usr/bin/env bash
# One million uniform points to step 12 and to step 16: lobu-run --input as a whole
# process (reading the file included), on one thread and on every processor, against
# the numpy/scipy peer (points made in memory) with one query thread and with
# workers=-1; runs alternated, medians and bests of REPEATS. With OLD given, that
# build's lobu-run too, its output required to be the same.
#   bench/million.sh NEW_LOBU_RUN [REPEATS] [OLD_LOBU_RUN]
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
LOBU_BENCH_PEER=1 bash tools/setup.sh
new=$1 repeats=${2:-5} old=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/timing.bash"

/usr/bin/python3 - "$tmp/points.csv" <<'PY'
import sys
import numpy as np
rng = np.random.default_rng(5)
p = np.column_stack([rng.random(1000000) * 1000, rng.random(1000000) * 700]).astype(np.float32)
np.savetxt(sys.argv[1], p, fmt="%.9g", delimiter=",", header="x,y", comments="")
PY
echo "points file: $(wc -c <"$tmp/points.csv") bytes, $(($(wc -l <"$tmp/points.csv") - 1)) points"

args=(--seed 5 --width 1000 --height 700 --max-steps 100 --input "$tmp/points.csv")
runs=("new" "new1")
[ -n "$old" ] && runs+=("old")
echo "| to step | $( [ -n "$old" ] && echo "before s | ")after, 1 thread s | after s | peer s | peer workers=-1 s | after against the peer workers=-1 |"
echo "|---|$( [ -n "$old" ] && echo "---|")---|---|---|---|---|"
for steps in 12 16; do
  for f in new new1 old peer peerall; do : >"$tmp/$f"; done
  for i in $(seq "$repeats"); do
    wall "$new" "${args[@]}" --steps "$steps" >>"$tmp/new"; cp "$tmp/out" "$tmp/new.out"
    LOBU_THREADS=1 wall "$new" "${args[@]}" --steps "$steps" >>"$tmp/new1"
    cmp -s "$tmp/new.out" "$tmp/out" || { echo "one thread differs at $steps steps" >&2; exit 1; }
    if [ -n "$old" ]; then
      wall "$old" "${args[@]}" --steps "$steps" >>"$tmp/old"
      cmp -s "$tmp/new.out" "$tmp/out" || { echo "the old build differs at $steps steps" >&2; exit 1; }
    fi
    wall /usr/bin/python3 bench/peer_ckdtree.py "$steps" 1000000 1000 700 1 >>"$tmp/peer"
    wall /usr/bin/python3 bench/peer_ckdtree.py "$steps" 1000000 1000 700 -1 >>"$tmp/peerall"
  done
  cell() { echo "$(median <"$tmp/$1") (best $(best <"$tmp/$1"))"; }
  n=$(median <"$tmp/new"); p=$(median <"$tmp/peerall")
  echo "| $steps | $( [ -n "$old" ] && echo "$(cell old) | ")$(cell new1) | $(cell new) | $(cell peer) | $(cell peerall)" \
       "| $(awk -v a="$p" -v b="$n" 'BEGIN {printf "%.1fx", a / b}') |"
done
