#!/usr/bin/env bash
# The WebAssembly build side by side with the native one: a million points, 12
# steps, native lobu-run on one thread against lobu-run.js under node and against
# the page in headless Chromium (the same output required); the page's first
# picture after opening it from disk; the page's size. The runs alternate.
#   bench/web.sh [BUILD_DIR] [WEB_BUILD_DIR] [REPEATS]
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
build=${1:-build}
web=${2:-build-web}
repeats=${3:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "$0")/timing.bash"
python3 -c "
import random
r = random.Random(20270105)
with open('$tmp/million.csv', 'w') as f:
    f.writelines('%.3f,%.3f\n' % (r.random() * 640, r.random() * 400) for _ in range(1000000))"
args=(--seed 1 --input "$tmp/million.csv" --width 640 --height 400 --steps 12)
for i in $(seq "$repeats"); do
  LOBU_THREADS=1 wall "$build/lobu-run/lobu-run" "${args[@]}" >>"$tmp/native"
  cp "$tmp/out" "$tmp/native.out"
  wall node "$web/lobu-run/lobu-run.js" "${args[@]}" >>"$tmp/node"
  cmp -s "$tmp/out" "$tmp/native.out" || { echo "lobu-run.js printed other bytes" >&2; exit 1; }
done
n=$(median <"$tmp/native")
j=$(median <"$tmp/node")
# The page: the same run through its Open, timed from the file's choice to the
# status line, and the first picture of a link.
node - "$PWD" "$web" "$tmp" "$repeats" >"$tmp/page" <<'JS'
const [repo, web, tmp, repeats] = process.argv.slice(2);
const path = require('path');
const fs = require('fs');
const { chromium } = require(path.join(repo, 'web', 'node_modules', 'playwright-core'));
(async () => {
  const args = process.getuid() === 0 ? ['--no-sandbox'] : [];
  const b = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  const p = await b.newPage({ viewport: { width: 1280, height: 720 }, bypassCSP: true });
  const url = 'file://' + path.resolve(web, 'lobu.html');
  const first = [];
  const runs = [];
  for (let i = 0; i < +repeats; ++i) {
    // A new document each time (a link differing in its fragment alone would not load anew).
    await p.goto('about:blank');
    const t0 = Date.now();
    await p.goto(url + '#seed=1&points=10000&width=640&height=400&steps=12&lloyd=0');
    await p.waitForFunction(() => document.getElementById('f-step').textContent === '12');
    first.push((Date.now() - t0) / 1000);
    await p.evaluate(() => { document.getElementById('seed').value = '1'; document.getElementById('width').value = '640';
      document.getElementById('height').value = '400'; document.getElementById('lloyd').value = '0'; });
    await p.setInputFiles('#open', path.join(tmp, 'million.csv'));
    await p.waitForFunction(() => document.getElementById('f-step').textContent === '0' &&
      !document.getElementById('busy').classList.contains('on'), null, { timeout: 120000 });
    // Twelve steps in one command, as lobu-run --steps 12 runs them.
    const t1 = Date.now();
    await p.evaluate(() => new Promise((resolve) => {
      const o = new MutationObserver(() => { if (document.getElementById('f-step').textContent === '12') { o.disconnect(); resolve(); } });
      o.observe(document.getElementById('f-step'), { childList: true, characterData: true, subtree: true });
      window.lobuGoTo(12);
    }));
    runs.push((Date.now() - t1) / 1000);
    const status = await p.textContent('#status');
    fs.writeFileSync(path.join(tmp, 'page.out'), status);
  }
  const med = (a) => a.sort((x, y) => x - y)[Math.floor((a.length - 1) / 2)];
  console.log(med(first).toFixed(3), med(runs).toFixed(3));
  await b.close();
})().catch((e) => { console.error(e); process.exit(1); });
JS
read -r first page <"$tmp/page"
cmp -s "$tmp/page.out" "$tmp/native.out" || { echo "the page printed other status lines" >&2; exit 1; }
size=$(stat -c %s "$web/lobu.html")
echo "| run (a million points, 12 steps, median of $repeats) | s | against native |"
echo "|---|---|---|"
awk -v n="$n" -v j="$j" -v p="$page" 'BEGIN {
  printf "| native lobu-run, one thread | %.3f | 1 |\n", n
  printf "| lobu-run.js under node | %.3f | %.2f |\n", j, j / n
  printf "| the page (its worker and its picture) | %.3f | %.2f |\n", p, p / n }'
echo "page's first picture (10000 points, 12 steps, from opening the file): $first s; lobu.html: $size bytes"
