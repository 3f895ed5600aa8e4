#!/usr/bin/env bash
# lobu-run.js under node against the native lobu-run, byte for byte: standard
# output, standard error, exit status, and every file a run writes (its bytes and
# its mode) on a table of runs: seeded runs, refusals, the data sets, Lloyd and
# convergence, save and continue (from a file and from standard input), the
# curve, hard numbers in a points file. What the browser build cannot read or
# write it must refuse.
# Pictures in PGM/PPM and BMP are decoded by the program itself, in both builds.
# tests/web/lobu_run.sh NATIVE-LOBU-RUN NUMBERS-TABLE WEB-BUILD-DIR
set -u
native=$1
web=$(cd "$3" 2>/dev/null && pwd)/lobu-run/lobu-run.js
here=$(cd "$(dirname "$0")" && pwd)
data=$(cd "$here/../../data" && pwd)
docs=$(cd "$here/../../docs" && pwd)
source "$here/../lib/check.bash"
if [ ! -f "$web" ]; then
  echo "no $web (bash tools/web.sh builds it): skipped"
  exit 77
fi
command -v node >/dev/null || { echo "no node: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Numbers that are hard to read: subnormals, ties, beyond the range, long digits.
printf '%s\n' '1e-46,2' '1.40129846e-45,3' '3.4028235e38,1' '-0,0.5' '1.000000059604644775390625,7' \
  '0.1,0.2' '7.00649232e-46,9' '123456789012345678901234567890e-28,4' '2.5,1e-40' >"$tmp/hard.csv"

# A million points: the step's memory in large mappings that are given back in parts.
python3 -c "
import random
r = random.Random(20270105)
with open('$tmp/million.csv', 'w') as f:
    f.writelines('%.3f,%.3f\n' % (r.random() * 640, r.random() * 400) for _ in range(1000000))"
# A PNG (decoded by the Qt helper only).
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\10\0\0\0\0:~\x9bU' >"$tmp/image.png"

# One run: every command of a case (split on ' ; ') in a folder of its own, the
# tool given; '<FILE' as the last word feeds FILE to standard input.
run_case() { # tool dir case
  local tool=$1 dir=$2 spec=$3 i=0
  mkdir -p "$dir"
  while [ -n "$spec" ]; do
    local cmd=${spec%% ; *}
    [ "$cmd" = "$spec" ] && spec= || spec=${spec#* ; }
    local input=/dev/null
    case $cmd in *' <'*) input=${cmd##* <}; cmd=${cmd% <*} ;; esac
    # shellcheck disable=SC2086
    (cd "$dir" && eval "set -- $cmd" && $tool "$@" <"$input" >"out$i" 2>"err$i"; echo $? >"rc$i")
    i=$((i + 1))
  done
}

n=0
while IFS= read -r spec; do
  [ -z "$spec" ] && continue
  spec=${spec//@DATA/$data}
  spec=${spec//@DOCS/$docs}
  spec=${spec//@TMP/$tmp}
  n=$((n + 1))
  run_case "$native" "$tmp/native$n" "$spec"
  run_case "node $web" "$tmp/web$n" "$spec"
  python3 "$here/same_outputs.py" "$tmp/native$n" "$tmp/web$n"
  check "same bytes: $spec" $?
done <<'CASES'
--seed 1 --width 640 --height 400 --points 64 --max-steps 12 --steps 8 --dump
--seed 0 --width 100 --height 100 --points 2 --max-steps 1 --steps 5
--seed 4294967295 --width 1 --height 1 --points 10 --max-steps 3 --threshold 0.5 --steps 6 --dump
--seed 1700000000 --width 800 --height 600 --points 200 --max-steps 4 --threshold 30 --steps 7
--seed 7 --width 300 --height -12 --points 50 --max-steps 100 --steps 5
--seed 12345 --width 0 --height 50 --points 33 --max-steps 2 --threshold 1e300 --steps 4
--seed 7 --points 300 --width 640 --height 400 --steps 4 --dump --exhaustive
--seed 3 --points 10000 --width 1920 --height 1080 --dump
--seed 1 --input @TMP/million.csv --width 640 --height 400 --steps 12 --save m.lobu
--seed 1 --points 1
--seed 1 --points 10001
--seed 1 --points 12abc
--seed 1 --max-steps 0
--seed 1 --threshold 0,5
--seed 1 --points 5 --max-steps 101
--seed 1 --lloyd -1
--seed 1 --converge -2
--seed 1 --frobnicate
--seed 1 --lang en --points 1
--seed 3 --lang en --points 10 --steps 3 --dump
--version
--help
--seed 11 --input @DATA/clusters.csv --dump
--seed 11 --input @DATA/gradient.csv --lloyd 2 --dump
--seed 11 --input @DATA/moons.csv --dump --exhaustive --converge 0.001
--seed 11 --input @DATA/ring.csv --no-fit --width 640 --height 400 --dump
--seed 11 --input @DOCS/anscombe.csv --lloyd 5 --dump
--seed 12 --input @TMP/hard.csv --dump
--seed 12 --input @TMP/hard.csv --no-fit --dump
--seed 5 --points 500 --lloyd 1000 --converge 0 --dump
--seed 5 --points 500 --lloyd 50 --converge 1e-4 --steps 6 --dump --curve c.csv
--seed 9 --points 700 --width 640 --height 480 --threshold 0.5 --steps 5 --save a5.lobu ; --input a5.lobu --steps 1 --save b6.lobu --dump ; --input a5.lobu --save b12.lobu --curve b.csv
--seed 9 --points 700 --steps 5 --lloyd 3 --save a.lobu ; --input - --save b.lobu --lloyd 3 --dump <a.lobu
--seed 9 --input - --dump <@DATA/moons.csv
--seed 4 --points 2000 --distribution gaussians:5:0.07 --init kmeans++ --codebook 6 --steps 5 --dump --save g.lobu
--seed 4 --points 900 --distribution annulus:0.3:0.9 --init random --codebook 3 --lloyd 4 --dump ; --seed 5 --input - --steps 2 --dump <@DATA/ring.csv
--seed 6 --points 1500 --distribution ar1:0.95 --steps 6 --save a.lobu ; --input a.lobu --distribution laplacian:0.2
--seed 8 --points 800 --distribution e-shape --init kmeans++ --codebook 4 --split-offset 2.5 --split-direction fixed --steps 3 --lloyd 2 --dump --save e.lobu ; --input e.lobu --steps 1 --split-offset 0.5 --dump
--seed 8 --points 600 --distribution laplacian:0.05 --split-offset 3 --steps 5 --dump --curve s.csv
--seed 2 --input @DATA/landscape.pgm --steps 6 --lloyd 2 --save l.lobu --curve l.csv
--seed 2 --input - --steps 3 --dump <@DATA/landscape.pgm
--seed 2 --input no-such-file.csv
--seed 3 --save no-such-folder/x.lobu
CASES
check "ran the table ($n cases)" $(( n < 30 ))

# What this build has no means for (sounds need libsndfile, images and pictures
# the Qt helper): refused before the run, exit 2, a reason, nothing written.
while IFS= read -r args; do
  args=${args//@DATA/$data}
  args=${args//@TMP/$tmp}
  mkdir -p "$tmp/refused" && rm -f "$tmp/refused"/*
  # shellcheck disable=SC2086
  (cd "$tmp/refused" && node "$web" $args >../out 2>../err)
  rc=$?
  [ $rc -eq 2 ] && [ ! -s "$tmp/out" ] && grep -qE '^lobu-run: .*(no libsndfile|no picture output|reads no images)' "$tmp/err" &&
    [ -z "$(ls -A "$tmp/refused")" ]
  refused=$?
  check "refused, exit 2, a reason, nothing written: $args (rc $rc: $(head -c 200 "$tmp/err"))" $refused
done <<'CASES'
--seed 2 --input @DATA/tune.wav
--seed 3 --png x.png
--seed 3 --svg x.svg
--seed 3 --gif x.gif
--seed 3 --curve c.svg
--seed 3 --curve c.png
--seed 3 --cells --png x.png
--seed 3 --pdf x.pdf
--seed 3 --input @DATA/landscape.pgm --reconstruct r.png
--seed 3 --input @TMP/image.png
CASES
echo "$pass passed, $fails failed"
[ "$fails" -eq 0 ]
