#!/usr/bin/env bash
# The window at a million points against lobu-run: 12 Ctrl+C from the opened file
# to the window falling idle on step 12 (keys sent at once, under openbox in a
# 1920x1080 screen, the window maximized), beside lobu-run's 12 steps of the same
# file and 12 paints of BM_PaintMillion. The idle wait's own half second of quiet
# is taken off. Medians of REPEATS (the window seeds each run from the clock, so
# the pictures differ; LOBU_SHOTS keeps them to look at).
#   bench/window_steps.sh LOBU LOBU_RUN PAINT_BENCH [REPEATS]
set -euo pipefail
export LC_ALL=C
LOBU=$(realpath "$1") run=$(realpath "$2") paint=$(realpath "$3") repeats=${4:-3}
export E2E_WM=openbox E2E_SCREEN=1920x1080
source "$(dirname "$0")/../tests/e2e/lib/session.bash"
e2e_under_xvfb "$@"
e2e_scratch_home
e2e_window_manager
tmp=$E2E_TMP
source "$(dirname "$0")/timing.bash"

awk 'BEGIN { srand(5); print "x,y"; for (i = 0; i < 1000000; ++i) printf "%.9g,%.9g\n", rand() * 1000, rand() * 700 }' \
  >"$tmp/points.csv"
: >"$tmp/window"
: >"$tmp/runner"
for i in $(seq "$repeats"); do
  e2e_start "$tmp/points.csv"
  WID=$(e2e_window '^lobu - ' 120)
  e2e_wait_focus "$WID" "the main window with the points"
  xdotool windowsize "$WID" 100% 100%
  e2e_wait_idle 120
  t0=$EPOCHREALTIME
  E2E_KEY_DELAY=1 e2e_press ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c ctrl+c
  e2e_wait_idle 600
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.3f\n", b - a - 0.5}' >>"$tmp/window"
  e2e_shot "step12-$i" "$WID"
  kill "$E2E_PID"
  wait "$E2E_PID" 2>/dev/null || true
  wall "$run" --seed 5 --max-steps 100 --input "$tmp/points.csv" --steps 12 >>"$tmp/runner"
done
paint_ms=$("$paint" --benchmark_filter=BM_PaintMillion --benchmark_repetitions=3 --benchmark_format=csv 2>/dev/null |
  awk -F, '/_median/ {print $3}')
w=$(median <"$tmp/window") r=$(median <"$tmp/runner")
echo "| 12 Ctrl+C in the window s | lobu-run 12 steps s | one paint ms | ratio to steps + 12 paints |"
echo "|---|---|---|---|"
echo "| $w | $r | $paint_ms | $(awk -v w="$w" -v r="$r" -v p="$paint_ms" 'BEGIN {printf "%.2fx", w / (r + 12 * p / 1000)}') |"
