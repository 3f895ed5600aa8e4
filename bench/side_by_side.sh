#!/usr/bin/env bash
# Two builds of lobu-run side by side, runs alternated: wall and CPU seconds of the
# whole process to steps 15, 18 and 20 (medians), identical output required, and
# what step 20 adds to the peak resident size.
#   bench/side_by_side.sh OLD_LOBU_RUN NEW_LOBU_RUN [REPEATS]
set -euo pipefail
export LC_ALL=C
old=$1 new=$2 repeats=${3:-9}
args=(--seed 5 --width 1000 --height 700 --points 10000 --max-steps 100)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/timing.bash"
# Wall seconds and CPU seconds (user + system, to the microsecond) of one run, its
# output in $tmp/out.
timed() {
  python3 - "$tmp/out" "$@" <<'PY'
import resource, subprocess, sys, time
r0 = resource.getrusage(resource.RUSAGE_CHILDREN)
with open(sys.argv[1], "wb") as out:
    t0 = time.perf_counter()
    subprocess.run(sys.argv[2:], stdout=out, check=True)
    t1 = time.perf_counter()
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f %.4f" % (t1 - t0, r.ru_utime + r.ru_stime - r0.ru_utime - r0.ru_stime))
PY
}

# Peak resident KiB of one run.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

echo "| run | old wall s | new wall s | old CPU s | new CPU s |"
echo "|---|---|---|---|---|"
for steps in 15 18 20; do
  : >"$tmp/o"; : >"$tmp/n"
  for i in $(seq "$repeats"); do
    timed "$old" "${args[@]}" --steps "$steps" >>"$tmp/o"; cp "$tmp/out" "$tmp/old.out"
    timed "$new" "${args[@]}" --steps "$steps" >>"$tmp/n"
    cmp -s "$tmp/old.out" "$tmp/out" || { echo "outputs differ at $steps steps" >&2; exit 1; }
  done
  echo "| to step $steps | $(cut -d' ' -f1 "$tmp/o" | median) | $(cut -d' ' -f1 "$tmp/n" | median)" \
       "| $(cut -d' ' -f2 "$tmp/o" | median) | $(cut -d' ' -f2 "$tmp/n" | median) |"
done

echo
echo "| build | peak KiB to step 19 | to step 20 | step 20 adds | against the 16384 KiB of arrays |"
echo "|---|---|---|---|---|"
for run in "$old" "$new"; do
  m19=$(for i in 1 2 3; do peak "$run" "${args[@]}" --steps 19; done | median)
  m20=$(for i in 1 2 3; do peak "$run" "${args[@]}" --steps 20; done | median)
  echo "| $run | $m19 | $m20 | $((m20 - m19)) | $(awk -v d=$((m20 - m19)) 'BEGIN {printf "%.2fx", d / 16384}') |"
done
