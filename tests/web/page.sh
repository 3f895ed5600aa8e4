#!/usr/bin/env bash
# The page (build-web/lobu.html) in headless Chromium: tests/web/page.test.js.
# tests/web/page.sh NATIVE-LOBU-RUN NUMBERS-TABLE WEB-BUILD-DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
[ -f "$3/lobu.html" ] || { echo "no $3/lobu.html (bash tools/web.sh builds it): skipped"; exit 77; }
[ -x /usr/bin/chromium ] || { echo "no /usr/bin/chromium (bash tools/setup.sh): skipped"; exit 77; }
[ -d "$repo/web/node_modules/playwright-core" ] || { echo "no playwright-core (bash tools/web.sh): skipped"; exit 77; }
exec node "$here/page.test.js" "$1" "$(cd "$3" && pwd)" "$repo"
