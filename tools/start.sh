#!/usr/bin/env bash
# Installs what is missing, builds, and starts lobu.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh build
if [ -x build/shell/lobu ]; then
  exec build/shell/lobu "$@"
fi
# No window yet in this build: a short demo of the batch runner.
exec build/tools/lobu-run --seed 1 --width 640 --height 400 --steps 6 "$@"
