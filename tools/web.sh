#!/usr/bin/env bash
# Builds the WebAssembly build with Debian's emscripten into build-web/ (or DIR):
# build-web/lobu-run/lobu-run.js, the batch runner for node, and build-web/lobu.html,
# the page, one file that opens from disk. tools/web.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-web}
# Debian's emscripten finds its node modules (acorn) where Debian's node keeps them;
# a node from elsewhere does not look there.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The page's packages, exactly as the lock file has them (the chart library is
# inlined into the page; the browser driver is for the tests).
if ! cmp -s web/package-lock.json web/node_modules/.lobu-lock 2>/dev/null; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error >/dev/null && cp package-lock.json node_modules/.lobu-lock)
fi
emcmake cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOBU_WERROR=ON >/dev/null
cmake --build "$dir" -- -j"${LOBU_JOBS:-$(nproc)}" lobu-run numbers_table lobu-page
