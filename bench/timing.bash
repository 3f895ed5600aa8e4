# Shared by the benchmark scripts: the median and the best of numbers on standard
# input, and a whole run's wall time. Source it after setting tmp to a scratch folder.

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
best() { sort -g | head -1; }

# Wall seconds of one run, to the millisecond; its output in $tmp/out. Bash's own
# clock, read without starting a process, so that only the run itself is timed.
wall() {
  local t0 t1
  t0=$EPOCHREALTIME
  "$@" >"$tmp/out"
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "%.4f\n", b - a}'
}
