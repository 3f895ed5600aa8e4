#!/usr/bin/env bash
# Points whose mean overflows single precision leave a codebook that nothing can be
# measured against: the indexed run ends as the exhaustive one does, same output.
set -u
run=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/../lib/check.bash"

printf '3e38,0\n3e38,0\n' >"$tmp/huge.csv"
# The status is taken before the message is made: $(...) would reset it.
"$run" --seed 1 --input "$tmp/huge.csv" --max-steps 8 --dump --exhaustive >"$tmp/exhaustive" 2>"$tmp/err"
rc=$?
check "exhaustive run (status $rc): $(cat "$tmp/err")" $rc
"$run" --seed 1 --input "$tmp/huge.csv" --max-steps 8 --dump >"$tmp/indexed" 2>"$tmp/err"
rc=$?
check "indexed run (status $rc): $(cat "$tmp/err")" $rc
grep -q '^Step 8 Nr.centroizi: 128 ' "$tmp/indexed"
check "eight steps ran" $?
cmp -s "$tmp/exhaustive" "$tmp/indexed"
check "the indexed run prints what the exhaustive run prints" $?

[ "$fails" -eq 0 ] && echo "all overflowing-mean checks passed"
exit $((fails > 0))
