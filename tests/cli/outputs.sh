#!/usr/bin/env bash
# lobu-run's output files (--svg, --png, --curve): written whole or not at all,
# only ever regular files or new names, each file once, and every failure said
# with the file and its cause. Full disks are small tmpfs mounts of this test;
# devices are made here with mknod; the permission rows run as nobody.
set -u
run=$1
tmp=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  [ -n "${reader:-}" ] && kill "$reader" 2>/dev/null
  chmod -R u+rwx "$tmp" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/../lib/check.bash"
small=(--seed 1 --width 120 --height 80 --points 50 --steps 3)
outputs=("--svg .svg" "--png .png" "--curve .csv" "--curve .svg" "--curve .png")
# The folder holds exactly the names given (no temporary file left behind).
only() { # dir, names...
  local dir=$1
  shift
  [ "$(ls -A "$dir" | sort)" = "$([ $# -eq 0 ] || printf '%s\n' "$@" | sort)" ]
}

# A whole file replaces a whole file; the mode (and as root the owner) of a
# file replaced stays, a new file gets the usual ones.
mkdir "$tmp/ok"
owner=$(id -un)
[ "$(id -u)" -eq 0 ] && id nobody >/dev/null 2>&1 && owner=nobody
for opt in "${outputs[@]}"; do
  set -- $opt
  f=$tmp/ok/old$2
  echo old >"$f"
  chmod 640 "$f"
  chown "$owner" "$f"
  (umask 022 && "$run" "${small[@]}" "$1" "$f" && "$run" "${small[@]}" "$1" "$tmp/ok/new$2") >/dev/null 2>"$tmp/err"
  rc=$?; check "$1 replacing a file exits 0: $(cat "$tmp/err")" $rc
  [ "$(stat -c '%a %U' "$f")" = "640 $owner" ] && [ "$(stat -c '%a %U' "$tmp/ok/new$2")" = "644 $(id -un)" ] &&
    [ "$(head -c 3 "$f")" != old ] && cmp -s "$f" "$tmp/ok/new$2"
  rc=$?; check "$1: the old file replaced whole, its mode and owner kept; the new one 644 and ours" $rc
  rm -f "$tmp/ok/new$2"
done
only "$tmp/ok" old.svg old.png old.csv
rc=$?; check "no temporary file left after success" $rc
# A full disk: exit 1 naming the file and the cause, the old file intact, no
# fragment and no temporary file left.
if mkdir "$tmp/full" && mount -t tmpfs -o size=64k,mode=755 lobu-test "$tmp/full" 2>/dev/null; then
  mounts+=("$tmp/full")
  for opt in "${outputs[@]}"; do
    set -- $opt
    echo "a good picture" >"$tmp/full/keep$2"
  done
  dd if=/dev/zero of="$tmp/full/filler" bs=4k count=64 2>/dev/null
  for opt in "${outputs[@]}"; do
    set -- $opt
    for name in keep new; do
      f=$tmp/full/$name$2
      "$run" "${small[@]}" "$1" "$f" >/dev/null 2>"$tmp/err"
      rc=$?
      [ $rc -eq 1 ] && grep -qF "cannot write $f: No space left on device" "$tmp/err"
      rc=$?; check "$1 $name on a full disk: exit 1 with the cause (rc=$rc): $(cat "$tmp/err")" $rc
    done
    [ "$(cat "$tmp/full/keep$2")" = "a good picture" ] && [ ! -e "$tmp/full/new$2" ]
    rc=$?; check "$1 on a full disk: the old file intact, no new one" $rc
  done
  only "$tmp/full" filler keep.svg keep.png keep.csv
  rc=$?; check "no fragment or temporary file left on the full disk: $(ls -A "$tmp/full")" $rc
else
  echo "skipped: full-disk rows (mounting a tmpfs is not permitted here)"
fi

# A file size limit stops the write in its first block: said like a full disk,
# not a kill that leaves a truncated file.
mkdir "$tmp/limit"
for opt in "${outputs[@]}"; do
  set -- $opt
  f=$tmp/limit/keep$2
  echo "a good picture" >"$f"
  # Standard error through a pipe: the limit holds for files only.
  (
    ulimit -f 0
    exec "$run" "${small[@]}" "$1" "$f" 2>&1 >/dev/null
  ) | cat >"$tmp/err"
  rc=${PIPESTATUS[0]}
  [ $rc -eq 1 ] && grep -qF "cannot write $f: File too large" "$tmp/err" && [ "$(cat "$f")" = "a good picture" ]
  rc=$?; check "$1 beyond the file size limit: exit 1, the old file intact (rc=$rc): $(cat "$tmp/err")" $rc
done
# The saved experiment goes through the window's Save, with the window's texts:
# a size limit is said as such, never as a full disk.
f=$tmp/limit/keep.lobu
echo "a good experiment" >"$f"
(
  ulimit -f 4
  exec "$run" --seed 1 --points 2000 --steps 3 --save "$f" 2>&1 >/dev/null
) | cat >"$tmp/err"
rc=${PIPESTATUS[0]}
[ $rc -eq 1 ] && grep -qxF "lobu-run: $f would be larger than the file size limit allows." "$tmp/err" &&
  [ "$(cat "$f")" = "a good experiment" ]
rc=$?; check "--save beyond the file size limit: exit 1, said as such, the old file intact (rc=$rc): $(cat "$tmp/err")" $rc
only "$tmp/limit" keep.svg keep.png keep.csv keep.lobu
rc=$?; check "nothing left beside the files under a size limit: $(ls -A "$tmp/limit")" $rc
# Devices, pipes, links to them and links to nothing are no outputs: refused
# before any step, exit 2, left as they were. A pipe's reader that reads once
# must not hang the run.
mkdir "$tmp/dev"
kinds=(fifo fifolink dangling)
if mknod "$tmp/dev/probe" c 1 7 2>/dev/null; then
  rm "$tmp/dev/probe"
  kinds+=(device devlink)
else
  echo "skipped: device rows (mknod is not permitted here)"
fi
for ext in .svg .png .csv; do
  mkfifo "$tmp/dev/fifo$ext"
  ln -s "fifo$ext" "$tmp/dev/fifolink$ext"
  ln -s "missing$ext" "$tmp/dev/dangling$ext"
  if [ ${#kinds[@]} -gt 3 ]; then
    mknod "$tmp/dev/device$ext" c 1 7
    ln -s "device$ext" "$tmp/dev/devlink$ext"
  fi
done
for kind in "${kinds[@]}"; do
  for opt in "${outputs[@]}"; do
    set -- $opt
    f=$tmp/dev/$kind$2
    case $kind in fifo*) { cat "$f" >/dev/null & reader=$!; } ;; esac
    timeout 60 "$run" "${small[@]}" "$1" "$f" >"$tmp/out" 2>"$tmp/err"
    rc=$?
    [ $rc -eq 2 ] && [ ! -s "$tmp/out" ] && grep -qF "cannot write $f: " "$tmp/err"
    rc=$?; check "$1 onto a $kind refused before any step (rc=$rc): $(cat "$tmp/err")" $rc
    [ -n "${reader:-}" ] && { kill "$reader" 2>/dev/null; wait "$reader" 2>/dev/null; reader=; }
  done
done
untouched=0
for ext in .svg .png .csv; do
  [ -p "$tmp/dev/fifo$ext" ] && [ -L "$tmp/dev/fifolink$ext" ] && [ -L "$tmp/dev/dangling$ext" ] &&
    [ ! -e "$tmp/dev/missing$ext" ] || untouched=1
  if [ ${#kinds[@]} -gt 3 ]; then
    [ "$(stat -c '%F %t,%T' "$tmp/dev/device$ext")" = "character special file 1,7" ] &&
      [ -L "$tmp/dev/devlink$ext" ] || untouched=1
  fi
done
check "the devices, the pipes and the links are untouched" $untouched
[ "$(ls -A "$tmp/dev" | wc -l)" -eq $((3 * ${#kinds[@]})) ]
rc=$?; check "nothing created beside them: $(ls -A "$tmp/dev")" $rc
# One file under two spellings: refused, exit 2, whether it exists or not.
mkdir -p "$tmp/two/sub"
cd "$tmp/two" || exit 1
echo kept >kept.svg
ln kept.svg hard.svg
ln -s kept.svg soft.svg
ln -s sub subdir
while IFS='|' read -r what a b; do
  "$run" "${small[@]}" --svg "$a" --curve "$b" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] && [ ! -s "$tmp/out" ] && grep -qF "cannot write $b: it is named for two outputs" "$tmp/err"
  rc=$?; check "$what: '$a' and '$b' refused (rc=$rc): $(cat "$tmp/err")" $rc
done <<CASES
an existing file and ./ before it|kept.svg|./kept.svg
a new file and ./ before it|new.svg|./new.svg
a new file through a folder and back|new.svg|sub/../new.svg
a new file through a linked folder|sub/new.svg|subdir/new.svg
a file and its hard link|kept.svg|hard.svg
a file and a link to it|kept.svg|soft.svg
the absolute and the relative name|kept.svg|$PWD/kept.svg
CASES
"$run" "${small[@]}" --svg "$PWD/kept.svg" --curve "$tmp/two/./kept.svg" >/dev/null 2>&1
check "absolute spellings of one file refused" $(($? != 2))
[ "$(cat kept.svg)" = kept ] && only . kept.svg hard.svg soft.svg sub subdir && only sub
rc=$?; check "refusals leave every file as it was: $(ls -A)" $rc
# No output replaces the input it is made from: by its name, another spelling, a
# link, or as the file on standard input; the input is left as it was.
"$run" --seed 2 --points 40 --steps 2 --save run.lobu >/dev/null
python3 -c "
import struct, wave
w = wave.open('tune.wav', 'wb'); w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
w.writeframes(b''.join(struct.pack('<h', (i * 37) % 20000 - 10000) for i in range(2000))); w.close()"
ln -s tune.wav tunelink.wav
cp tune.wav tune.orig && cp run.lobu run.orig
while IFS='|' read -r what input args out; do
  # shellcheck disable=SC2086
  if [ "$input" = - ]; then "$run" --input - $args "$out" <tune.wav >"$tmp/out" 2>"$tmp/err"
  else "$run" --input "$input" $args "$out" >"$tmp/out" 2>"$tmp/err"; fi
  rc=$?
  [ $rc -eq 2 ] && grep -qxF "lobu-run: cannot write $out: it is the input, which the output would replace" "$tmp/err" &&
    cmp -s tune.wav tune.orig && cmp -s run.lobu run.orig
  ok=$?; check "$what refused, the input kept (rc=$rc): $(cat "$tmp/err")" $ok
done <<CASES
a sound rebuilt over itself|tune.wav|--steps 1 --reconstruct|tune.wav
through a link|tune.wav|--steps 1 --reconstruct|tunelink.wav
another spelling|tune.wav|--steps 1 --reconstruct|$PWD/./tune.wav
the file on standard input|-|--steps 1 --reconstruct|tune.wav
a continued run saved over itself|run.lobu|--steps 1 --save|run.lobu
CASES
# A disk that reports its error only at fsync (an LD_PRELOAD shim of the test's own
# plays one): --save says so and exits 1, the old file kept.
if command -v cc >/dev/null && ! ldd "$run" 2>/dev/null | grep -q 'libasan\|libtsan'; then
  printf '#include <errno.h>\nint fsync(int fd) { (void)fd; errno = EIO; return -1; }\n' >"$tmp/eio.c"
  cc -shared -fPIC -o "$tmp/eio.so" "$tmp/eio.c"
  echo old >eio.lobu
  LD_PRELOAD="$tmp/eio.so" "$run" "${small[@]}" --save eio.lobu >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 1 ] && grep -qF "A hardware I/O error was reported while accessing $PWD/eio.lobu." "$tmp/err" && [ "$(cat eio.lobu)" = old ] &&
    [ -z "$(ls -A | grep '^\.eio\|^\.lobu-run-')" ]
  ok=$?; check "an fsync that fails fails the save, the old file kept (rc=$rc): $(cat "$tmp/err")" $ok
else
  echo "skipped: the fsync shim (no compiler, or a sanitizer that must load first)"
fi
"$run" "${small[@]}" --svg sub/a.svg --curve a.svg >/dev/null 2>"$tmp/err"
rc=$?; check "two files of one name in different folders are two outputs: $(cat "$tmp/err")" $rc
cd "$tmp" || exit 1

# A picture that cannot be made is refused before the run, exit 2, at once;
# the largest that can (1000000 pixels a side, as PNG allows) is made.
while IFS='|' read -r what args; do
  # shellcheck disable=SC2086
  timeout 60 "$run" --seed 1 --points 2 --steps 1 $args >"$tmp/out" 2>"$tmp/err"
  rc=$?
  [ $rc -eq 2 ] && [ ! -s "$tmp/out" ] && grep -q "cannot write $tmp/x" "$tmp/err" && [ ! -e "$tmp/x.png" ] && [ ! -e "$tmp/x.svg" ]
  rc=$?; check "$what refused up front (rc=$rc): $(cat "$tmp/err")" $rc
done <<CASES
the audit's area as SVG|--width 2147483647 --height 2147483627 --svg $tmp/x.svg
the audit's area as PNG|--width 2147483647 --height 2147483627 --png $tmp/x.png
the audit's area with cells|--width 2147483647 --height 2147483627 --svg $tmp/x.svg --cells
one pixel too wide|--width 1000001 --height 1 --png $tmp/x.png
one pixel too high|--width 1 --height 999981 --svg $tmp/x.svg --cells
no width|--width 0 --png $tmp/x.png
no height|--height -20 --svg $tmp/x.svg
CASES
while IFS='|' read -r what size args; do
  # shellcheck disable=SC2086
  "$run" --seed 1 --points 2 --steps 1 $args >/dev/null 2>"$tmp/err"
  rc=$?
  # The size from the PNG's header: ImageMagick's policy may refuse to open so wide an image.
  [ $rc -eq 0 ] && [ "$(python3 -c 'import struct, sys; print(*struct.unpack(">II", open(sys.argv[1], "rb").read()[16:24]))' "$tmp/y.png")" = "$size" ]
  rc=$?; check "$what is made (rc=$rc): $(cat "$tmp/err")" $rc
  rm -f "$tmp/y.png"
done <<CASES
the widest picture|1000000 21|--width 1000000 --height 1 --png $tmp/y.png
the highest picture, with cells|1 1000000|--width 1 --height 999980 --png $tmp/y.png --cells
CASES
# Within those sides memory can still run out: a message and exit 1, never an
# abort. The cells of a million by a million pixels need terabytes; the address
# space limit makes sure that their allocation fails, whatever the machine. A
# sanitizer build reserves its shadow memory at start and cannot run under it.
if LC_ALL=C grep -qa '__asan_init' "$run"; then
  echo "SKIP: cells beyond memory: a sanitizer build cannot start under an address space limit"
else
  (
    ulimit -v 4000000
    "$run" --seed 1 --points 64 --steps 1 --width 1000000 --height 999980 --svg "$tmp/z.svg" --cells \
      >/dev/null 2>"$tmp/err"
  )
  rc=$?
  [ $rc -eq 1 ] && grep -qF "cannot write $tmp/z.svg: the picture is too large" "$tmp/err" && [ ! -e "$tmp/z.svg" ]
  rc=$?; check "cells beyond memory: exit 1 and a message (rc=$rc): $(cat "$tmp/err")" $rc
fi
# Permission denied, for real: as an unprivileged user (root writes anywhere).
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  as_nobody() { setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups env HOME="$tmp/perm" "$@"; }
  chmod 755 "$tmp"
  mkdir -p "$tmp/perm/rw" "$tmp/perm/ro"
  for opt in "${outputs[@]}"; do
    set -- $opt
    echo kept >"$tmp/perm/rw/locked$2"
    echo kept >"$tmp/perm/ro/kept$2"
  done
  chown -R nobody "$tmp/perm"
  chmod 444 "$tmp/perm/rw/"locked*
  chmod 555 "$tmp/perm/ro"
  if as_nobody "$run" "${small[@]}" --curve "$tmp/perm/rw/mine.csv" >/dev/null 2>"$tmp/err" &&
    [ "$(stat -c %U "$tmp/perm/rw/mine.csv")" = nobody ]; then
    for opt in "${outputs[@]}"; do
      set -- $opt
      for f in "$tmp/perm/ro/new$2" "$tmp/perm/ro/kept$2" "$tmp/perm/rw/locked$2"; do
        as_nobody "$run" "${small[@]}" "$1" "$f" >"$tmp/out" 2>"$tmp/err"
        rc=$?
        [ $rc -eq 2 ] && [ ! -s "$tmp/out" ] && grep -qF "cannot write $f: Permission denied" "$tmp/err"
        rc=$?; check "as nobody, $1 $f refused (rc=$rc): $(cat "$tmp/err")" $rc
      done
    done
    same=0
    for f in "$tmp/perm/ro/"kept* "$tmp/perm/rw/"locked*; do
      [ "$(cat "$f")" = kept ] || same=1
    done
    [ $same -eq 0 ] && only "$tmp/perm/ro" kept.svg kept.png kept.csv &&
      only "$tmp/perm/rw" mine.csv locked.svg locked.png locked.csv
    rc=$?; check "as nobody: nothing written, created or changed" $rc
  else
    echo "skipped: permission rows (nobody cannot run lobu-run here: $(cat "$tmp/err"))"
  fi
else
  echo "skipped: permission rows as an unprivileged user (needs root, setpriv and the user nobody)"
fi

[ $fails -eq 0 ] && echo "outputs: all checks passed"
exit $((fails != 0))
