#!/usr/bin/env bash
# Held to 512 MiB by a memory cgroup, a run that steps far past what fits is refused
# with "Out of memory." and exit 3, its output so far written: never killed by the
# kernel. The cgroup is made for the test, under the one the test runs in, and
# removed after it; without the right to make one the test is skipped.
set -u
run=$1
tmp=$(mktemp -d)
cg=
cleanup() {
  if [ -n "$cg" ] && [ -d "$cg" ]; then
    # Whatever is left in it goes back to the parent before the cgroup is removed.
    while read -r pid; do echo "$pid" >"$(dirname "$cg")/cgroup.procs" 2>/dev/null; done <"$cg/cgroup.procs"
    rmdir "$cg"
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/../lib/check.bash"
limit=$((512 * 1024 * 1024))

# The cgroup: the first version's memory controller, or the single hierarchy of the
# second where the memory controller is on.
v1=$(awk -F: '$2 ~ /(^|,)memory(,|$)/ {print $3; exit}' /proc/self/cgroup)
v2=$(awk -F: '$1 == "0" && $2 == "" {print $3; exit}' /proc/self/cgroup)
if [ -n "$v1" ] && [ -d "/sys/fs/cgroup/memory$v1" ]; then
  cg=/sys/fs/cgroup/memory${v1%/}/lobu-test-$$
  mkdir "$cg" 2>/dev/null && echo "$limit" >"$cg/memory.limit_in_bytes" 2>/dev/null || {
    echo "SKIP: cannot make a v1 memory cgroup under /sys/fs/cgroup/memory$v1 (not root?)"; exit 0; }
  # No swap to escape to: the limit is the memory there is.
  echo 0 >"$cg/memory.swappiness" 2>/dev/null
elif [ -n "$v2" ] && [ -f /sys/fs/cgroup/cgroup.controllers ] &&
     grep -qw memory "/sys/fs/cgroup${v2%/}/cgroup.subtree_control" 2>/dev/null; then
  cg=/sys/fs/cgroup${v2%/}/lobu-test-$$
  mkdir "$cg" 2>/dev/null && echo "$limit" >"$cg/memory.max" 2>/dev/null || {
    echo "SKIP: cannot make a v2 memory cgroup under /sys/fs/cgroup$v2 (not root?)"; exit 0; }
  echo 0 >"$cg/memory.swap.max" 2>/dev/null
else
  cg=
  echo "SKIP: no memory cgroup controller this test can make a cgroup in"
  exit 0
fi

# The run enters the cgroup from a shell that then becomes it.
bash -c 'echo $$ >"$1/cgroup.procs" && exec "$2" --seed 5 --points 10000 --max-steps 100 --steps 40' \
  _ "$cg" "$run" >"$tmp/out" 2>"$tmp/err"
rc=$?
check "exit 3, not a kill (rc=$rc)" $((rc != 3))
check "\"Out of memory.\" on standard error (got: $(head -c 200 "$tmp/err"))" \
  "$(grep -qx 'Out of memory.' "$tmp/err"; echo $?)"
steps=$(grep -c '^Step ' "$tmp/out")
# Every step that ran was written; 512 MiB holds 2^20 entries at least.
check "the steps that ran were written ($steps)" $((steps < 21 || steps >= 40))
last=$(grep '^Step ' "$tmp/out" | tail -1)
check "the last status line is whole ($last)" "$(echo "$last" | grep -q "^Step $steps"; echo $?)"
echo "steps run within 512 MiB: $steps; peak $(cat "$cg/memory.max_usage_in_bytes" 2>/dev/null || cat "$cg/memory.peak" 2>/dev/null) bytes"

# Pictures ask the same memory before they are made: too large for it, each is
# refused with the picture's own message and exit 1 after the run, no file left;
# one that fits is made.
in_cgroup() { bash -c 'echo $$ >"$1/cgroup.procs" && shift && exec "$@"' _ "$cg" "$@"; }
while read -r side opt name cells; do
  in_cgroup "$run" --seed 5 --points 1000 --width "$side" --height "$side" --steps 3 "$opt" "$tmp/$name" \
    $cells >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 1 ] && grep -qxF "lobu-run: cannot write $tmp/$name: the picture is too large" "$tmp/err" &&
    [ ! -e "$tmp/$name" ] && [ "$(grep -c '^Step ' "$tmp/out")" -eq 3 ]
  rc2=$?; check "$opt $side x $side $cells refused, not killed (rc=$rc): $(head -c 200 "$tmp/err")" $rc2
done <<CASES
20000 --png big.png
20000 --svg big.svg --cells
20000 --gif big.gif
12000 --gif big2.gif
CASES
in_cgroup "$run" --seed 5 --points 1000 --width 3000 --height 3000 --steps 3 --png "$tmp/fits.png" --cells \
  >/dev/null 2>"$tmp/err"
rc=$?; check "a picture that fits is made (rc=$rc): $(head -c 200 "$tmp/err")" $((rc != 0 || $(stat -c %s "$tmp/fits.png" 2>/dev/null || echo 0) == 0))

# Points through a pipe are held to the bound as they are read, as a named file's
# are: 350 MB of them refused with the line, never a kill.
# (Under AddressSanitizer freed arrays would wait in its quarantine, beyond the bound.)
yes 1.5,2.5 | head -c 350000000 |
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 \
    bash -c 'echo $$ >"$1/cgroup.procs" && exec "$2" --seed 5 --input - --steps 1' _ "$cg" "$run" \
    >"$tmp/out" 2>"$tmp/err"
rc=${PIPESTATUS[2]}
[ "$rc" -eq 2 ] && grep -qE '^lobu-run: standard input:[0-9]+: more points than the memory bound allows \([0-9]+\)$' "$tmp/err"
rc2=$?; check "350 MB of points through a pipe refused at the bound, exit 2 (rc=$rc): $(head -c 200 "$tmp/err")" $rc2
# A picture or a sound through a pipe is held to the memory there is as it is read:
# a picture's first bytes and then 400 MB, a sound's header and zeros without end,
# and a 400 MB file on standard input are each refused with the bound, never killed.
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x08\0\0\0\x08\x08\0\0\0\0' >"$tmp/head.png"
printf 'RIFF\x24\x94\x35\x77WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0data\0\x94\x35\x77' \
  >"$tmp/head.wav"
cp "$tmp/head.png" "$tmp/sparse.png" && truncate -s 400M "$tmp/sparse.png"
for source in "head.png 400000000" "head.wav endless" "sparse.png redirected"; do
  read -r file how <<<"$source"
  case $how in
    redirected)
      in_cgroup "$run" --seed 1 --input - --steps 2 <"$tmp/$file" >"$tmp/out" 2>"$tmp/err"
      rc=$? ;;
    endless)
      cat "$tmp/$file" /dev/zero 2>/dev/null | in_cgroup "$run" --seed 1 --input - --steps 2 >"$tmp/out" 2>"$tmp/err"
      rc=${PIPESTATUS[1]} ;;
    *)
      { cat "$tmp/$file"; head -c "$how" /dev/zero; } 2>/dev/null |
        in_cgroup "$run" --seed 1 --input - --steps 2 >"$tmp/out" 2>"$tmp/err"
      rc=${PIPESTATUS[1]} ;;
  esac
  [ "$rc" -eq 2 ] && grep -qxF 'lobu-run: standard input: more data than the memory bound allows' "$tmp/err"
  rc2=$?; check "$source on standard input refused at the bound, exit 2 (rc=$rc): $(head -c 200 "$tmp/err")" $rc2
done
rm -f "$tmp/sparse.png"
[ "$fails" -eq 0 ] && echo "ok" || exit 1
