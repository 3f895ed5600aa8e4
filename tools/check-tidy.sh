#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over our own sources as the plain
# build compiles them (its compile_commands.json): not the build trees' generated
# files, not third-party headers. Fails, naming them, on any finding.
#   tools/check-tidy.sh [BUILD_DIR]   (default: build; LOBU_JOBS=N sets the parallel runs)
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=$(cd "${1:-build}" && pwd)
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-tidy: no $build/compile_commands.json; build first (tools/build.sh $build)" >&2
  exit 2
fi
for tool in clang-tidy run-clang-tidy; do
  command -v "$tool" >/dev/null || { echo "check-tidy: $tool is missing (bash tools/setup.sh)" >&2; exit 2; }
done
ours='bench|experiment|framework|lobu-run|platform|resources|shell|tests|tools|view'
# Our headers are also seen through the build's include roots (links to them).
headers="^($src/($ours)|$build/include-roots)/"
# The layer probes in tests/layers/ are made to fail compiling in some of their builds.
sources="^$src/(?!tests/layers/)($ours)/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build's -Werror would make clang's own view of GCC's warnings fail here:
# this run judges by the checks alone.
if run-clang-tidy -quiet -p "$build" -j "${LOBU_JOBS:-$(nproc)}" -extra-arg=-Wno-error \
     -header-filter="$headers" "$sources" >"$log" 2>&1; then
  n=$(python3 -c 'import json, re, sys
print(sum(1 for c in json.load(open(sys.argv[1])) if re.search(sys.argv[2], c["file"])))' \
    "$build/compile_commands.json" "$sources")
  echo "check-tidy: $n sources checked, no findings"
  exit 0
fi
# The findings with their notes, without run-clang-tidy's colours and command lines.
sed -E 's/\x1b\[[0-9;]*m//g' "$log" |
  grep -vE '^(clang-tidy(-[0-9]+)? |[0-9]+ warnings? generated|Suppressed [0-9]+ warnings|Use -header-filter)' >&2 || true
echo "check-tidy: findings above (each check is named in brackets; .clang-tidy says why some are off)" >&2
exit 1
