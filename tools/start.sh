#!/usr/bin/env bash
# Installs what is missing, builds the two programs (not the tests, nor the
# benchmarks), and starts lobu.
set -euo pipefail
cd "$(dirname "$0")/.."
# Before anything is installed or built: without a display lobu cannot start.
source tools/display.sh
case " $* " in
  *" --help "* | *" -h "* | *" --version "*) ;; # answered without a window
  *)
    if ! problem=$(lobu_display_problem); then
      echo "start: $problem" >&2
      exit 1
    fi
    ;;
esac
bash tools/setup.sh
echo "start: building lobu and lobu-run only; bash tools/test.sh builds and runs the tests" >&2
cmake -S . -B build -G Ninja -DLOBU_BENCH=OFF >/dev/null
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake --build build --target lobu lobu-run -- -j"$(nproc)"
exec build/shell/lobu "$@"
