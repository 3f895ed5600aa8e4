#!/usr/bin/env bash
# The numbers' table of hard cases printed by the native build and by the
# WebAssembly build under node: the same bytes.
# tests/web/numbers.sh NATIVE-LOBU-RUN NUMBERS-TABLE WEB-BUILD-DIR
set -u
table=$2
web=$3/web/numbers_table.js
if [ ! -f "$web" ]; then
  echo "no $web (bash tools/web.sh builds it): skipped"
  exit 77
fi
command -v node >/dev/null || { echo "no node: skipped"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$table" >"$tmp/native" || { echo "FAIL: the native table did not run"; exit 1; }
node "$web" >"$tmp/web" || { echo "FAIL: the table under node did not run"; exit 1; }
head -n 1 "$tmp/native"
if ! cmp -s "$tmp/native" "$tmp/web"; then
  diff "$tmp/native" "$tmp/web" | head -20
  echo "FAIL: the builds print or read numbers differently"
  exit 1
fi
if grep -q LOST "$tmp/native"; then
  echo "FAIL: a number printed did not read back"
  exit 1
fi
echo "$(grep -c . "$tmp/native") lines the same: 1 passed, 0 failed"
