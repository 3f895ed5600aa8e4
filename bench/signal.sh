#!/usr/bin/env bash
# A 1024 by 1024 picture as data (524288 pairs of grey levels, every one on the
# integer lattice, so the searches meet exact ties everywhere) to step 12 in
# lobu-run, against as many uniform random points in the same 256 by 256 area:
# each a whole process, its input read included; runs alternated, medians and bests
# of REPEATS. The picture's run is first checked against --exhaustive, byte for byte.
#   bench/signal.sh LOBU_RUN [REPEATS]
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
run=$1 repeats=${2:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/timing.bash"

python3 tools/make-signals.py "$tmp" 1024 1024
python3 - "$tmp/uniform.csv" <<'PY'
import random, sys
rnd = random.Random(5)
with open(sys.argv[1], "w") as f:
    for _ in range(524288):
        f.write("%.9g,%.9g\n" % (256 * rnd.random(), 256 * rnd.random()))
PY

"$run" --seed 5 --input "$tmp/landscape.pgm" --steps 12 --dump >"$tmp/indexed"
"$run" --seed 5 --input "$tmp/landscape.pgm" --steps 12 --dump --exhaustive >"$tmp/exhaustive"
cmp -s "$tmp/indexed" "$tmp/exhaustive" || { echo "the picture's run differs from --exhaustive" >&2; exit 1; }
LOBU_THREADS=1 "$run" --seed 5 --input "$tmp/landscape.pgm" --steps 12 --dump >"$tmp/one"
cmp -s "$tmp/indexed" "$tmp/one" || { echo "the picture's run differs on one thread" >&2; exit 1; }
echo "indexed = exhaustive = one thread: $(grep -c '^assign' "$tmp/indexed") assignments over 12 steps"

: >"$tmp/picture"
: >"$tmp/uniform"
for i in $(seq "$repeats"); do
  wall "$run" --seed 5 --input "$tmp/landscape.pgm" --steps 12 >>"$tmp/picture"
  wall "$run" --seed 5 --input "$tmp/uniform.csv" --width 256 --height 256 --steps 12 >>"$tmp/uniform"
done
p=$(median <"$tmp/picture") u=$(median <"$tmp/uniform")
echo "| to step 12, 524288 points | picture s | uniform s | picture against uniform |"
echo "|---|---|---|---|"
echo "| median (best) of $repeats | $p ($(best <"$tmp/picture")) | $u ($(best <"$tmp/uniform")) |" \
     "$(awk -v a="$p" -v b="$u" 'BEGIN {printf "%.2fx", a / b}') |"
