#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests, nor the
# benchmarks), and starts lobu.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
echo "start: building lobu and lobu-run only; bash tools/test.sh builds and runs the tests" >&2
cmake -S . -B build -G Ninja -DLOBU_BENCH=OFF >/dev/null
# As tools/build.sh does: moc reruns for headers a later glob found.
find build -path '*_autogen/timestamp' -delete
targets=$(cmake --build build --target help)
if grep -q '^lobu:' <<<"$targets"; then
  cmake --build build --target lobu lobu-run -- -j"$(nproc)"
  exec build/shell/lobu "$@"
fi
# No window in this build: a short demo of the batch runner.
cmake --build build --target lobu-run -- -j"$(nproc)"
exec build/tools/lobu-run --seed 1 --width 640 --height 400 --steps 6 "$@"
