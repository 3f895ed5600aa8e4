#!/usr/bin/env bash
# Installs what is missing, builds (warnings as errors) natively and for
# WebAssembly, checks the sources with clang-tidy, and runs every test: unit, command line,
# the WebAssembly build against the native one,
# widgets (offscreen), end to end (Xvfb); the .deb installed, started and removed
# (as root); then again under AddressSanitizer and UndefinedBehaviorSanitizer; then
# bounded fuzzing runs of the dialog's parsers, the command line, the settings file,
# the parameter exchange, the points file and the stored experiment.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

echo "== format"
bash tools/check-format.sh
bash tools/check-includes.sh

echo "== build"
# The benchmarks too, even where tools/start.sh left them off in this build tree.
# Every build treats the compiler's warnings about our code as errors.
bash tools/build.sh build -DLOBU_BENCH=ON -DLOBU_WERROR=ON
echo "== WebAssembly build"
# build-web: lobu-run.js for node, held against this build by the tests labelled web.
bash tools/web.sh build-web
echo "== clang-tidy"
bash tools/check-tidy.sh build
echo "== tests"
# The installed package (package.installed) among them: as root only, else skipped.
ctest --test-dir build --output-on-failure -j2 --timeout 600
# ctest runs each unit test in a process of its own; here they run together in one,
# in an order shuffled by a fixed seed, so that no test leans on another's leftovers.
# LOBU_SHUFFLE_SEED=N repeats an order (gtest's own seeds are 1 to 99999).
shuffle_seed=${LOBU_SHUFFLE_SEED:-20280}
echo "unit tests in one process, shuffled with --gtest_random_seed=$shuffle_seed"
build/tests/lobu_unit_tests --gtest_shuffle --gtest_random_seed="$shuffle_seed" --gtest_brief=1

echo "== build with sanitizers"
# This build also takes the searches' paths without SSE2, so that they stay right.
bash tools/build.sh build-asan -DLOBU_SANITIZE=ON -DLOBU_SCALAR=ON -DLOBU_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DLOBU_WERROR=ON
echo "== tests with sanitizers"
# Leaks inside the system's libraries (fontconfig, X) are not ours to fix.
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j2 --timeout 900 -LE 'e2e|package'

echo "== fuzz"
bash tools/build.sh build-fuzz -DLOBU_FUZZ=ON -DLOBU_WITH_QT=OFF -DLOBU_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOBU_WERROR=ON
ctest --test-dir build-fuzz --output-on-failure -L fuzz --timeout 600
# What each run did: its executions and their rate.
grep -E '^[0-9]+/[0-9]+ Test: fuzz\.|stat::(number_of_executed_units|average_exec_per_sec)' \
  build-fuzz/Testing/Temporary/LastTest.log || true
