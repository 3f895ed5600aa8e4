#!/usr/bin/env bash
# Installs what building and testing lobu needs on Debian 12, as root.
# Idempotent and quiet: does nothing when every package is already there.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config python3 locales ccache
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-svg-dev qt6-multimedia-dev qt6-l10n-tools libx11-dev libgif-dev libsndfile1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool xclip imagemagick poppler-utils openbox wmctrl
  clang clang-format clang-tidy
  cups printer-driver-cups-pdf
  openbox wmctrl x11-utils dpkg-dev file man-db desktop-file-utils appstream librsvg2-bin lintian shared-mime-info libglib2.0-bin
  # The WebAssembly build (tools/web.sh) and its tests: node runs lobu-run.js, the
  # page runs in Chromium.
  emscripten nodejs chromium
)
# npm for the page's packages (installed by `npm ci` from the lock file). A node
# from elsewhere brings its own npm, which Debian's package would conflict with.
if ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(npm)
fi

# The benchmarks' numpy/scipy peer (bench/compare.sh asks for it): not needed to build or test.
if [ "${LOBU_BENCH_PEER:-}" = 1 ]; then
  PACKAGES+=(python3-numpy python3-scipy)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}; run this script as root (or with sudo)" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
