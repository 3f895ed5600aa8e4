#!/usr/bin/env bash
# Two builds of lobu-run over a table of runs, one after the other in a folder of
# each build's own: standard output, standard error, exit status and every file
# the runs leave must be the same, byte for byte, except a --reconstruct .png,
# whose pixels must be ("pixels" in the table). Runs named alike in both, so
# paths printed in messages match. Nothing is timed.
#   bench/same_output.sh OLD_LOBU_RUN NEW_LOBU_RUN
set -uo pipefail
export LC_ALL=C
old=$(realpath "$1") new=$(realpath "$2")
data=$(realpath "$(dirname "$0")/../data")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/in" "$tmp/old" "$tmp/new"

# Inputs of one's own, sound and damaged; the same absolute paths for both builds.
in=$tmp/in
printf 'x,y\n' >"$in/header-only.csv"
: >"$in/empty.csv"
printf '1,2\n3,4\n5 6 7\n' >"$in/three-fields.csv"
printf '1,2\nnan,4\n' >"$in/nan.csv"
printf '1,2\n1e39,4\n' >"$in/huge.csv"
printf '1,2\n+3,-0.5\n\n# a comment\n7\t8\n' >"$in/mixed.csv"
{ printf '1,2\n'; head -c 70000 /dev/zero | tr '\0' 7; printf ',1\n'; } >"$in/long-line.csv"
printf '1000000,2000000\n-5,3\n4e6,1\n' >"$in/far.csv"
printf '0.25,0.5\n0.75,0.125\n0.5,0.5\n' >"$in/small.csv"
printf '1,2\r\n3,4\r\n5,6' >"$in/crlf.csv"
# Several megabytes, read by several threads; one bad line far into it.
python3 - "$in" <<'PY'
import random, sys
r = random.Random(7)
print("seed 7", file=sys.stderr)
lines = ["%.3f,%.3f" % (r.uniform(0, 900), r.uniform(0, 600)) for _ in range(300000)]
open(sys.argv[1] + "/large.csv", "w").write("x,y\n" + "\n".join(lines) + "\n")
lines[250000] = "12,oops"
open(sys.argv[1] + "/large-bad.csv", "w").write("\n".join(lines) + "\n")
PY

# One run a line: its environment (or -) then its arguments; @IN and @DATA stand
# for the folders of inputs, <FILE feeds standard input.
cases=$(cat <<EOF
- --seed 5
- --seed 5 --dump
- --seed 5 --points 300 --max-steps 9 --threshold 2.5 --dump
- --seed 5 --points 300 --max-steps 20 --threshold 4 --steps 30
- --seed 5 --exhaustive --dump --points 200
- --seed 5 --width 300 --height 200 --points 500 --dump
- --seed 5 --width=40 --height=-20 --points 10
- --seed 5 --steps 0 --dump
- --seed 5 --steps 3 --save part.lobu
- --input part.lobu --dump
- --input part.lobu --steps 2 --save part2.lobu --curve part2.csv
- --input part.lobu --seed 9
- --input part.lobu --points 20
- --input part.lobu --max-steps 20
- --input part.lobu --threshold 1
- --input part.lobu --width 500 --height 50 --dump --steps 1
- --seed 5 --svg a.svg --png a.png --gif a.gif
- --seed 5 --svg b.svg --png b.png --gif b.gif --cells --frame-time 250 --points 100
- --seed 5 --curve c.csv
- --seed 5 --curve c.svg
- --seed 5 --curve c.png --points 2000
- --seed 5 --lloyd 3 --dump --points 100
- --seed 5 --lloyd 0 --dump --points 50
- --seed 5 --lloyd 50 --converge 0.001 --dump --curve l.csv --points 500
- --seed 5 --converge 0 --dump --points 40 --max-steps 5
- --seed 5 --lloyd 4 --steps 5 --save it.lobu --gif it.gif
- --input it.lobu --lloyd 4 --dump
- --seed 5 --input @DATA/clusters.csv --dump
- --seed 5 --input @DATA/moons.csv --svg m.svg --png m.png --cells --curve m.csv
- --seed 5 --input @DATA/ring.csv --no-fit --dump --steps 4
- --seed 5 --input @DATA/gradient.csv --width 50 --height 50 --dump --steps 3
- --seed 5 --input @DATA/clusters.csv --width 50 --dump --steps 3
- --seed 5 --input @DATA/landscape.pgm --dump --steps 4 --reconstruct r.png --curve r.csv
- --seed 5 --input @DATA/landscape.pgm --steps 4 --reconstruct r2.wav
- --seed 5 --input @DATA/landscape.pgm --steps 4 --width 120 --height 80 --png land.png --cells
- --seed 5 --input @DATA/tune.wav --dump --steps 5 --reconstruct t.wav --curve t.csv --lloyd 2
- --seed 5 --input @DATA/tune.wav --steps 3 --reconstruct t.png
- --seed 5 --input @DATA/tune.wav --steps 3 --save tune.lobu
- --input tune.lobu --dump --reconstruct t2.wav
- --seed 5 --input @DATA/clusters.csv --steps 0 --reconstruct none.png
- --seed 5 --reconstruct nosignal.png
- --seed 5 --input @DATA/landscape.pgm --steps 0 --reconstruct nocodebook.png
- --seed 5 --input - --dump <@DATA/clusters.csv
- --seed 5 --input - --steps 3 --reconstruct s.png <@DATA/landscape.pgm
- --seed 5 --input - --dump <@IN/crlf.csv
- --seed 5 --input @IN/header-only.csv
- --seed 5 --input @IN/empty.csv
- --seed 5 --input @IN/three-fields.csv
- --seed 5 --input @IN/nan.csv
- --seed 5 --input @IN/huge.csv
- --seed 5 --input @IN/mixed.csv --dump
- --seed 5 --input @IN/long-line.csv
- --seed 5 --input @IN/far.csv --dump
- --seed 5 --input @IN/far.csv --no-fit
- --seed 5 --input @IN/far.csv --width 0 --height 0
- --seed 5 --input @IN/far.csv --width 2000000000 --height 2000000000 --steps 2
- --seed 5 --input @IN/small.csv --dump
- --seed 5 --input @IN/small.csv --no-fit --dump
- --seed 5 --input @IN/large.csv --steps 6
LOBU_THREADS=4 --seed 5 --input @IN/large.csv --steps 6 --save big.lobu
LOBU_THREADS=4 --seed 5 --input @IN/large-bad.csv
LOBU_THREADS=1 --seed 5 --input @IN/large-bad.csv
- --seed 5 --input @IN/missing.csv
- --seed 5 --input @IN
LOBU_THREADS=0 --seed 5
LOBU_THREADS=abc --seed 5
LOBU_THREADS=1025 --seed 5
- --bogus
- --seed
- --seed=x
- --seed -1
- --seed 4294967296
- --steps 2147483648
- --dump=1
- --cells=yes --png x.png
- --points 1
- --points abc --seed 1
- --max-steps 0
- --max-steps 101
- --threshold abc
- --points 5 --input @DATA/clusters.csv
- --cells
- --curve x.txt
- --reconstruct x.jpg
- --converge -1
- --converge nan
- --converge 1e999
- --lloyd 1000001
- --frame-time 5
- --frame-time=655351
- --help
- -h
- --version
- --help=1
- --seed 5 --width 0 --svg w.svg
- --seed 5 --height -20 --png h.png
- --seed 5 --width 70000 --height 10 --gif g.gif
- --seed 5 --width 70000 --height 10 --png wide.png --steps 1
- --seed 5 --width 2000000 --png toowide.png --steps 1
- --seed 5 --steps 0 --gif none.gif
- --seed 5 --svg same.svg --png ./same.svg
- --seed 5 --svg nofolder/a.svg
- --seed 5 --save @IN
- --seed 5 --curve @IN/x.csv/y.csv
EOF
)

# One run of a build in its folder: out, err and status beside the files it left.
runone() {
  local bin=$1 dir=$2 env=$3; shift 3
  local args=() stdin=/dev/null a
  for a in "$@"; do
    a=${a//@IN/$in}; a=${a//@DATA/$data}
    if [[ $a == '<'* ]]; then stdin=${a#<}; else args+=("$a"); fi
  done
  local envs=()
  [[ $env != - ]] && envs=("$env")
  (cd "$dir" && env -u LOBU_THREADS "${envs[@]}" "$bin" "${args[@]}" <"$stdin" >"$tmp/$(basename "$dir").out" \
    2>"$tmp/$(basename "$dir").err"; echo $? >"$tmp/$(basename "$dir").rc")
}

# Without the twin that draws beside it: a copy of each build alone in a folder.
alone=$(cat <<EOF
- --seed 5 --png alone.png
- --seed 5 --curve alone.svg
- --seed 5 --curve alone.csv --dump --points 30
- --seed 5 --input @DATA/landscape.pgm --steps 2
- --seed 5 --input - --steps 2 <@DATA/landscape.pgm
- --seed 5 --input @DATA/tune.wav --steps 2 --reconstruct alone.png
- --seed 5 --input @DATA/tune.wav --steps 2 --reconstruct alone.wav --dump
EOF
)
mkdir -p "$tmp/alone-old" "$tmp/alone-new"
cp "$old" "$tmp/alone-old/lobu-run"
cp "$new" "$tmp/alone-new/lobu-run"

n=0 bad=0
# Each run of a table in both builds' folders, compared.
table() {
  local old=$1 new=$2 line words same f
  while IFS= read -r line; do
    [[ -z $line ]] && continue
    read -r -a words <<<"$line"
    n=$((n + 1))
    runone "$old" "$tmp/old" "${words[@]}"
    runone "$new" "$tmp/new" "${words[@]}"
    same=yes
    for f in out err rc; do cmp -s "$tmp/old.$f" "$tmp/new.$f" || same="no ($f)"; done
    # A rebuilt picture is written at another deflate level than before: its
    # pixels must match, and the newer bytes are kept for the runs after it.
    while IFS= read -r f; do
      if [[ $f == *.png && " $line " == *" --reconstruct $f "* && -f $tmp/old/$f && -f $tmp/new/$f ]] &&
        [ "$(compare -metric AE "$tmp/old/$f" "$tmp/new/$f" null: 2>&1)" = 0 ]; then
        cp "$tmp/new/$f" "$tmp/old/$f"
        [[ $same == yes ]] && same="pixels"
      fi
    done < <(diff -rq "$tmp/old" "$tmp/new" 2>/dev/null | sed -n "s|^Files $tmp/old/\(.*\) and .* differ\$|\1|p")
    diff -r "$tmp/old" "$tmp/new" >/dev/null || same="no (files)"
    [[ $same == yes || $same == pixels ]] || bad=$((bad + 1))
    printf '%-4s %-6s %-9s %s\n' "$n" "$(cat "$tmp/new.rc")" "$same" "$line"
    [[ -n ${SHOW_ERRORS:-} ]] && sed "s/^/     /" "$tmp/new.err"
  done
}
table "$old" "$new" <<<"$cases"
echo "-- without the drawing twin"
table "$tmp/alone-old/lobu-run" "$tmp/alone-new/lobu-run" <<<"$alone"
echo "$n runs, $bad differ; files left: $(find "$tmp/new" -type f | wc -l)"
[[ $bad == 0 ]]
