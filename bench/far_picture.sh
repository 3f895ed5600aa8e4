#!/usr/bin/env bash
# Times lobu-run's pictures of a saved experiment whose 65536 points and 1024
# entries lie near 1e38 (every pixel saturated, far outside the picture) on a
# 1000 x 700 area, beside the same run without a picture: a picture's cost follows
# its size, not its coordinates. One or two builds, each timed in turn:
#   bench/far_picture.sh [BUILD_DIR [OLD_BUILD_DIR]] [REPEATS]
set -euo pipefail
cd "$(dirname "$0")/.."
builds=(build)
[ $# -ge 1 ] && builds=("$1")
[ $# -ge 2 ] && [ -d "$2" ] && builds+=("$2")
repeats=${3:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

python3 - "$tmp/far.lobu" <<'PY'
import random, sys
rnd = random.Random(7)
far = lambda: 1e38 * (1 + 0.5 * rnd.random()) * rnd.choice((1, -1))
pts = [(far(), far()) for _ in range(65536)]
book = [(far(), far()) for _ in range(1024)]
out = ["# lobu experiment 1", "# points %d" % len(pts), "# max-steps 100", "# threshold -1",
       "# area 1000 700", "# step 11", "# centroids 1024", "# random 12345", "# total-error 0",
       "# mean-error 0", "# mapped-at 700 700"]
out += ["# codebook %r %r" % c for c in book] + ["# previous %r %r" % c for c in book]
a = [i % 1024 for i in range(len(pts))]
out += ["# assigned " + " ".join(map(str, a[j:j + 32])) for j in range(0, len(a), 32)]
out += ["%r,%r" % p for p in pts] + ["# end"]
open(sys.argv[1], "w").write("\n".join(out) + "\n")
PY

# CPU seconds (user plus system) and the output's size of one run.
cpu() { /usr/bin/time -f '%U %S' -o "$tmp/t" "$@" >/dev/null 2>&1; awk '{print $1 + $2}' "$tmp/t"; }
median() { sort -g | awk '{a[NR]=$0} END {print a[int((NR+1)/2)]}'; }

echo "| build | run | CPU s | output MB |"
echo "|---|---|---|---|"
for build in "${builds[@]}"; do
  while IFS='|' read -r name out; do
    args=(--input "$tmp/far.lobu" --steps 0)
    [ -n "$out" ] && args+=("${out%% *}" "$tmp/${out#* }")
    m=$(for i in $(seq "$repeats"); do cpu "$build/lobu-run/lobu-run" "${args[@]}"; done | median)
    size=-
    [ -n "$out" ] && size=$(awk -v b="$(stat -c %s "$tmp/${out#* }")" 'BEGIN {printf "%.1f", b / 1e6}')
    echo "| $build | $name | $m | $size |"
  done <<CASES
no picture|
PNG|--png far.png
SVG|--svg far.svg
CASES
done
