// The page in headless Chromium (Debian's), driven by playwright-core: opened from
// disk, keys and clicks as a user sends them, its status text, saved file and
// curve against the native lobu-run's, a link's fragment, Cancel, the layout at
// three sizes (screenshots kept in the web build's screenshots/ folder).
// node tests/web/page.test.js NATIVE-LOBU-RUN WEB-BUILD-DIR REPO
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [native, webDir, repo] = process.argv.slice(2);
const { chromium } = require(path.join(repo, 'web', 'node_modules', 'playwright-core'));
const page = 'file://' + path.resolve(webDir, 'lobu.html');
const shots = path.resolve(webDir, 'screenshots');
fs.mkdirSync(shots, { recursive: true });
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'lobu-page-'));

let pass = 0;
let fail = 0;
function check(name, ok, detail) {
  if (ok) pass++;
  else {
    fail++;
    console.log('FAIL: ' + name + (detail ? '\n  ' + String(detail).slice(0, 600) : ''));
  }
}

// The native runner's output and files for the same command.
function lobuRun(args) {
  const dir = fs.mkdtempSync(path.join(tmp, 'n'));
  const stdout = execFileSync(native, args, { cwd: dir }).toString();
  const read = (f) => (fs.existsSync(path.join(dir, f)) ? fs.readFileSync(path.join(dir, f)) : null);
  return { stdout, save: read('run.lobu'), curve: read('run.csv') };
}
function runArgs(v, steps) {
  const a = ['--seed', v.seed, '--width', v.width, '--height', v.height, '--points', v.points, '--max-steps', '12',
    '--threshold', '-1', '--steps', String(steps)];
  if (v.lloyd > 0) a.push('--lloyd', String(v.lloyd));
  return a.concat(['--save', 'run.lobu', '--curve', 'run.csv']).map(String);
}

// A curve's snr_db column comes from each C library's own log10: within 4 units in
// the last place; every other byte the same.
function sameCurve(a, b) {
  if (a.equals(b)) return true;
  const la = a.toString().split('\n');
  const lb = b.toString().split('\n');
  if (la.length !== lb.length || la[0] !== lb[0]) return false;
  const col = la[0].split(',').indexOf('snr_db');
  for (let i = 1; i < la.length; ++i) {
    const fa = la[i].split(',');
    const fb = lb[i].split(',');
    if (fa.length !== fb.length) return false;
    for (let j = 0; j < fa.length; ++j) {
      if (fa[j] === fb[j]) continue;
      const x = Number(fa[j]);
      const y = Number(fb[j]);
      const ulp = Math.abs(x) * Number.EPSILON;
      if (j !== col || !(Math.abs(x - y) <= 4 * ulp)) return false;
    }
  }
  return true;
}

async function waitStep(p, n) {
  await p.waitForFunction((k) => document.getElementById('f-step').textContent === String(k) &&
    !document.getElementById('busy').classList.contains('on'), n, { timeout: 20000 });
  // The last command done: nothing pending.
  await p.waitForTimeout(50);
}

async function download(p, button) {
  const [d] = await Promise.all([p.waitForEvent('download'), p.click(button)]);
  return fs.readFileSync(await d.path());
}

(async () => {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
  // Playwright's own waits evaluate strings, which the page's policy forbids.
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, bypassCSP: true, acceptDownloads: true });
  const p = await context.newPage();
  const requests = [];
  const errors = [];
  p.on('request', (r) => { if (!/^(file|blob|data):/.test(r.url())) requests.push(r.url()); });
  p.on('pageerror', (e) => errors.push(e.message));

  // A link is an experiment.
  const v = { seed: 7, points: 300, width: 640, height: 400, lloyd: 2 };
  const t0 = Date.now();
  await p.goto(`${page}#seed=7&points=300&width=640&height=400&steps=4&lloyd=2`);
  await waitStep(p, 4);
  console.log(`first picture after ${Date.now() - t0} ms`);
  let want = lobuRun(runArgs(v, 4));
  check('the fragment\'s run prints lobu-run\'s status lines', (await p.textContent('#status')) === want.stdout,
    await p.textContent('#status'));
  check('the last status line is on the page as text',
    (await p.textContent('#last')) === want.stdout.split('\n').filter((l) => l.startsWith('Step ')).pop());

  // Keys: next, next, undo, undo, next.
  for (const [key, n] of [['PageDown', 5], ['ArrowRight', 6], ['PageUp', 5], ['ArrowLeft', 4], [' ', 5]]) {
    await p.keyboard.press(key === ' ' ? 'Space' : key);
    await waitStep(p, n);
    want = lobuRun(runArgs(v, n));
    check(`${key} gives step ${n} as lobu-run --steps ${n}`, (await p.textContent('#status')) === want.stdout);
    check(`${key}: the fragment says steps=${n}`, new URL(p.url()).hash.includes(`steps=${n}&`), p.url());
  }
  // Save and the curve, by click: lobu-run's bytes.
  const saved = await download(p, '#save');
  check('Save downloads what lobu-run --save writes', saved.equals(want.save), saved.toString().slice(0, 200));
  const curve = await download(p, '#curve');
  check('Curve CSV downloads what lobu-run --curve writes', sameCurve(curve, want.curve), curve.toString().slice(0, 300));
  // Undo by click is exact too.
  await p.click('#undo');
  await waitStep(p, 4);
  check('Undo by click: step 4 again', (await p.textContent('#status')) === lobuRun(runArgs(v, 4)).stdout);

  // New (N) from the panel's values, then Run (R) to the step limit, where it stops.
  await p.fill('#points', '500');
  await p.fill('#seed', '11');
  await p.fill('#lloyd', '0');
  await p.evaluate(() => document.activeElement.blur());
  await p.keyboard.press('n');
  await waitStep(p, 1);
  const v11 = { seed: 11, points: 500, width: 640, height: 400, lloyd: 0 };
  check('N makes the panel\'s experiment, as lobu-run --seed makes it',
    (await p.textContent('#status')) === lobuRun(runArgs(v11, 1)).stdout);
  await p.keyboard.press('r');
  await p.waitForFunction(() => document.getElementById('run').textContent === 'Pause');
  await p.waitForFunction(() => document.getElementById('run').textContent === 'Run', null, { timeout: 60000 });
  check('R runs to the step limit and stops there', (await p.textContent('#f-step')) === '12' &&
    (await p.textContent('#status')) === lobuRun(runArgs(v11, 12)).stdout,
    await p.textContent('#status'));
  await p.goto(`${page}#seed=7&points=300&width=640&height=400&steps=5&lloyd=2`);
  await waitStep(p, 5);

  // A lone Lloyd iteration (L) as lobu-run --steps 0 --lloyd N+1 does it on the saved
  // experiment N iterations into its step (here 2), and Undo back.
  const atFive = await download(p, '#save');
  fs.writeFileSync(path.join(tmp, 'five.lobu'), atFive);
  await p.keyboard.press('l');
  await p.waitForFunction(() => document.getElementById('status').textContent.startsWith('Lloyd iteration 3'));
  await p.waitForTimeout(100);
  const lone = execFileSync(native, ['--input', path.join(tmp, 'five.lobu'), '--steps', '0', '--lloyd', '3',
    '--save', path.join(tmp, 'lone.lobu')]).toString();
  check('L: one Lloyd iteration, as lobu-run --steps 0 --lloyd 3', (await p.textContent('#status')) === lone,
    await p.textContent('#status'));
  check('L: the experiment saved after it is lobu-run\'s', (await download(p, '#save')).equals(fs.readFileSync(path.join(tmp, 'lone.lobu'))));
  await p.keyboard.press('PageUp');
  await p.waitForFunction(() => !document.getElementById('status').textContent.startsWith('Lloyd'));
  check('Undo after L: the experiment as it was', (await download(p, '#save')).equals(atFive));

  // A saved file opens and goes on as lobu-run --input does.
  fs.writeFileSync(path.join(tmp, 'saved.lobu'), saved);
  await p.setInputFiles('#open', path.join(tmp, 'saved.lobu'));
  await waitStep(p, 5);
  await p.keyboard.press('PageDown');
  await waitStep(p, 6);
  const cont = execFileSync(native, ['--input', path.join(tmp, 'saved.lobu'), '--steps', '1', '--lloyd', '2']).toString();
  check('an opened .lobu continues as lobu-run --input', (await p.textContent('#status')) === cont,
    await p.textContent('#status'));
  // A points file.
  await p.setInputFiles('#open', path.join(repo, 'data', 'moons.csv'));
  await waitStep(p, 0);
  await p.keyboard.press('PageDown');
  await waitStep(p, 1);
  const moons = execFileSync(native, ['--seed', '7', '--width', '640', '--height', '400', '--input',
    path.join(repo, 'data', 'moons.csv'), '--steps', '1', '--lloyd', '2']).toString();
  check('a points file runs as lobu-run --input', (await p.textContent('#status')) === moons);

  // A shipped example, a picture as data.
  await p.selectOption('#examples', 'landscape.pgm');
  await waitStep(p, 0);
  await p.keyboard.press('PageDown');
  await waitStep(p, 1);
  const picture = execFileSync(native, ['--seed', '7', '--width', '640', '--height', '400', '--input',
    path.join(repo, 'data', 'landscape.pgm'), '--steps', '1', '--lloyd', '2']).toString();
  check('the example picture runs as lobu-run --input', (await p.textContent('#status')) === picture,
    await p.textContent('#status'));

  // Cancel leaves the experiment as it was.
  const before = await p.textContent('#status');
  await p.fill('#points', '10000');
  await p.fill('#lloyd', '1000');
  await p.click('#new');
  await p.waitForSelector('#busy.on', { timeout: 10000 });
  await p.keyboard.press('Escape');
  await p.waitForFunction(() => !document.getElementById('busy').classList.contains('on'));
  await p.waitForTimeout(300);
  check('Cancel leaves the experiment as it was', (await p.textContent('#status')) === before);
  check('after Cancel the page still works', (await p.textContent('#f-step')) === '1');

  // The layout at the users' sizes: the picture takes the room; the panel beside
  // it, or below it on a phone.
  await p.fill('#lloyd', '0');
  await p.goto(`${page}#seed=3&points=1000&width=640&height=400&steps=6&lloyd=0`);
  for (const [w, h] of [[1280, 720], [1920, 1080], [390, 844]]) {
    await p.setViewportSize({ width: w, height: h });
    await waitStep(p, 6);
    await p.waitForTimeout(200);
    const c = await p.locator('#view').boundingBox();
    const a = await p.locator('aside').boundingBox();
    const narrow = w < 820;
    // Beside the panel it takes the rest of the window; above it, the width and the
    // area's own proportion of it (640 by 400).
    check(`${w}x${h}: the picture takes the room`, narrow
      ? c.width >= 0.9 * w && Math.abs(c.height - c.width * 400 / 640) <= 4
      : c.width >= 0.6 * w && c.height >= 0.8 * h, JSON.stringify(c));
    check(`${w}x${h}: the panel is ${narrow ? 'below' : 'beside'} the picture`,
      narrow ? a.y >= c.y + c.height - 1 : a.x >= c.x + c.width - 1, JSON.stringify([c, a]));
    const pixels = await p.evaluate(() => {
      const cv = document.getElementById('view');
      const d = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] !== 255 || d[i + 1] !== 255 || d[i + 2] !== 255) n++;
      return n;
    });
    check(`${w}x${h}: the picture is drawn`, pixels > 1000, pixels);
    await p.screenshot({ path: path.join(shots, `page-${w}x${h}.png`) });
  }
  check('no request left the machine', requests.length === 0, requests.join(' '));
  check('no error in the page', errors.length === 0, errors.join(' | '));
  await browser.close();
  fs.rmSync(tmp, { recursive: true, force: true });
  console.log(`${pass} passed, ${fail} failed`);
  process.exit(fail ? 1 : 0);
})().catch((e) => {
  console.log('FAIL: ' + (e && e.stack ? e.stack : e));
  process.exit(1);
});
