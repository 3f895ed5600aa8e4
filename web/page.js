// lobu in a page: the experiment is lobu-run's, run in a worker on files in memory.
// The page holds what a run is made from (a new experiment's values and a seed, or
// an opened file) and how many steps it has taken; every command runs it again
// from there, so that Undo is exact and every byte shown or saved is lobu-run's.
'use strict';

const $ = (id) => document.getElementById(id);
const canvas = $('view');

// ---- the worker, ended and made anew on Cancel -------------------------------
let worker = null;
let pending = null;
let nextId = 1;
function makeWorker() {
  const src = $('worker-src').textContent;
  worker = new Worker(URL.createObjectURL(new Blob([src], { type: 'text/javascript' })));
  worker.onmessage = (e) => {
    if (pending && e.data.id === pending.id) {
      const p = pending;
      pending = null;
      showBusy(false);
      if (e.data.error) p.reject(new Error(e.data.error));
      else p.resolve(e.data);
    }
  };
}
makeWorker();

let busyTimer = 0;
let busyStart = 0;
function showBusy(on) {
  clearInterval(busyTimer);
  $('busy').classList.toggle('on', false);
  if (!on) return;
  busyStart = performance.now();
  busyTimer = setInterval(() => {
    $('busy').classList.add('on');
    $('progress').textContent = 'Working… ' + ((performance.now() - busyStart) / 1000).toFixed(1) + ' s';
  }, 150);
}

function runEngine(args, files, wanted) {
  if (pending) return Promise.reject(new Error('busy'));
  return new Promise((resolve, reject) => {
    pending = { id: nextId++, resolve, reject };
    showBusy(true);
    worker.postMessage({ id: pending.id, args, files, wanted });
  });
}

function cancel() {
  if (!pending) return;
  worker.terminate();
  const p = pending;
  pending = null;
  showBusy(false);
  makeWorker();
  running = false;
  updateButtons();
  p.reject(new Error('cancelled'));
}

// ---- the experiment ------------------------------------------------------------
const defaults = { seed: 1, points: 64, maxsteps: 12, threshold: -1, width: 640, height: 400, lloyd: 0 };
let exp = null; // { kind: 'new'|'file', values, file: {name, bytes}, steps }
let state = null; // the last run: { stdout, lobu, csv, parsed }
let running = false;
// What a lone Lloyd iteration left behind, for Undo: the experiment and run before it.
const priorRuns = [];
const otherRuns = []; // earlier experiments' curves, dimmed

function argsOf(e, steps) {
  const v = e.values;
  const a = [];
  if (e.kind === 'new') {
    a.push('--seed', String(v.seed), '--width', String(v.width), '--height', String(v.height), '--points',
      String(v.points), '--max-steps', String(v.maxsteps), '--threshold', String(v.threshold));
  } else if (e.lobu) {
    a.push('--input', '/input');
  } else {
    a.push('--seed', String(v.seed), '--width', String(v.width), '--height', String(v.height), '--input', '/input');
  }
  a.push('--steps', String(steps));
  // The next iteration of this step: lobu-run counts them from the step's start.
  if (e.lone) a.push('--lloyd', String(e.lone));
  else if (v.lloyd > 0) a.push('--lloyd', String(v.lloyd));
  a.push('--save', '/run.lobu', '--curve', '/run.csv');
  return a;
}

const decoder = new TextDecoder();

// The saved experiment's header, and its points read straight from the bytes (a
// million lines split as strings would take most of a large run's time).
function parseLobu(bytes) {
  const p = { width: 100, height: 100, step: 0, maxSteps: 12, iteration: 0, codebook: [], assigned: [], xs: null, ys: null, n: 0 };
  let at = 0;
  const lineEnd = (i) => { const j = bytes.indexOf(10, i); return j < 0 ? bytes.length : j; };
  let count = 0;
  const assigned = [];
  while (at < bytes.length && bytes[at] === 35) { // '#'
    const end = lineEnd(at);
    const w = decoder.decode(bytes.subarray(at + 2, end)).split(' ');
    if (w[0] === 'area') { p.width = +w[1]; p.height = +w[2]; }
    else if (w[0] === 'step') p.step = +w[1];
    else if (w[0] === 'max-steps') p.maxSteps = +w[1];
    else if (w[0] === 'iteration') p.iteration = +w[1];
    else if (w[0] === 'points') count = +w[1];
    else if (w[0] === 'codebook') p.codebook.push([+w[1], +w[2]]);
    else if (w[0] === 'assigned') for (const a of w.slice(1)) { if (a !== '') assigned.push(Number(a)); }
    at = end + 1;
  }
  p.assigned = Int32Array.from(assigned);
  p.xs = new Float64Array(count);
  p.ys = new Float64Array(count);
  // Only for drawing: near enough to the file's numbers, which stay as they are.
  let i = at;
  const number = () => {
    let neg = false;
    if (bytes[i] === 45) { neg = true; ++i; }
    let v = 0;
    let c = bytes[i];
    while (c >= 48 && c <= 57) { v = v * 10 + (c - 48); c = bytes[++i]; }
    if (c === 46) {
      let f = 0.1;
      c = bytes[++i];
      while (c >= 48 && c <= 57) { v += (c - 48) * f; f *= 0.1; c = bytes[++i]; }
    }
    if (c === 101 || c === 69) {
      c = bytes[++i];
      let es = 1;
      if (c === 45 || c === 43) { es = c === 45 ? -1 : 1; c = bytes[++i]; }
      let e = 0;
      while (c >= 48 && c <= 57) { e = e * 10 + (c - 48); c = bytes[++i]; }
      v *= Math.pow(10, es * e);
    }
    return neg ? -v : v;
  };
  let n = 0;
  while (i < bytes.length && n < count && bytes[i] !== 35) {
    p.xs[n] = number();
    ++i; // ','
    p.ys[n] = number();
    while (i < bytes.length && bytes[i] !== 10) ++i;
    ++i;
    ++n;
  }
  p.n = n;
  return p;
}

async function go(e, steps) {
  $('message').textContent = '';
  const files = e.file ? { '/input': e.file.bytes } : {};
  const r = await runEngine(argsOf(e, steps), files, ['/run.lobu', '/run.csv']);
  if (r.rc !== 0 || !r.files['/run.lobu']) {
    $('message').textContent = (r.stderr || 'lobu-run failed').trim();
    return false;
  }
  exp = { ...e, steps };
  const lobu = r.files['/run.lobu'];
  state = { stdout: r.stdout, lobu, csv: r.files['/run.csv'], parsed: parseLobu(lobu) };
  show();
  return true;
}

function readValues() {
  const v = {};
  for (const k of Object.keys(defaults)) {
    const x = Number($(k).value);
    v[k] = Number.isFinite(x) ? x : defaults[k];
  }
  return v;
}

function writeValues(v) {
  for (const k of Object.keys(defaults)) $(k).value = String(v[k]);
}

function remember() {
  if (state && state.csv) {
    otherRuns.unshift(curveRows(state.csv));
    otherRuns.length = Math.min(otherRuns.length, 4);
  }
}

async function newExperiment(values, steps) {
  remember();
  priorRuns.length = 0;
  writeValues(values);
  return go({ kind: 'new', values }, steps);
}

// One Lloyd iteration of the codebook as it stands (lobu-run --steps 0 --lloyd N+1 on
// the saved experiment N iterations into its step); the experiment goes on from there, and Undo comes back.
async function lloydIteration() {
  if (!exp || !state) return false;
  const prior = { exp, state };
  const e = { kind: 'file', lobu: true, lone: state.parsed.iteration + 1, values: exp.values,
    file: { name: 'current.lobu', bytes: state.lobu } };
  if (!(await go(e, 0))) return false;
  priorRuns.push(prior);
  // The iterated experiment is the base of the next steps.
  exp = { kind: 'file', lobu: true, values: exp.values, file: { name: 'current.lobu', bytes: state.lobu }, steps: 0 };
  updateButtons();
  return true;
}

async function step(delta) {
  if (!exp) return false;
  if (delta < 0 && exp.steps === 0 && priorRuns.length) {
    ({ exp, state } = priorRuns.pop());
    show();
    return true;
  }
  const target = Math.max(0, exp.steps + delta);
  if (target === exp.steps) return false;
  const before = state && state.parsed.step;
  const ok = await go(exp, target);
  // Past the step limit or the threshold lobu-run takes no further step.
  return ok && state.parsed.step !== before;
}

async function runOrPause() {
  if (running) { running = false; updateButtons(); return; }
  running = true;
  updateButtons();
  try {
    // As the window's Run: up to the step limit.
    while (running && state && state.parsed.step < state.parsed.maxSteps && (await step(1)))
      await new Promise((r) => setTimeout(r, 250));
  } catch (x) {
    if (x.message !== 'cancelled') $('message').textContent = x.message;
  }
  running = false;
  updateButtons();
}

// ---- what is shown ----------------------------------------------------------------
function hue(i) { return `hsl(${(i * 137.508) % 360}, 70%, 42%)`; }

function draw() {
  const dpr = window.devicePixelRatio || 1;
  const rect = canvas.getBoundingClientRect();
  canvas.width = Math.max(1, Math.round(rect.width * dpr));
  canvas.height = Math.max(1, Math.round(rect.height * dpr));
  const g = canvas.getContext('2d');
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.fillStyle = '#fff';
  g.fillRect(0, 0, canvas.width, canvas.height);
  if (!state) return;
  const p = state.parsed;
  const W = Math.max(1, p.width), H = Math.max(1, p.height);
  let s = dpr, ox = 0, oy = 0;
  if ($('fit').checked) {
    s = Math.min(canvas.width / W, canvas.height / H);
    ox = (canvas.width - W * s) / 2;
    oy = (canvas.height - H * s) / 2;
  }
  g.strokeStyle = '#ddd';
  g.strokeRect(ox, oy, W * s, H * s);
  const X = (x) => ox + x * s, Y = (y) => oy + y * s;
  const large = $('large').checked;
  const n = p.n;
  // Links among more points than a picture has pixels for are a grey wash: left out.
  if ($('links').checked && p.codebook.length && n <= 50000) {
    g.strokeStyle = '#0002';
    g.lineWidth = dpr;
    g.beginPath();
    for (let i = 0; i < n; ++i) {
      const c = p.codebook[p.assigned[i]];
      if (!c) continue;
      g.moveTo(X(p.xs[i]), Y(p.ys[i]));
      g.lineTo(X(c[0]), Y(c[1]));
    }
    g.stroke();
  }
  const r = (large ? 2.5 : 1.5) * dpr;
  if (n <= 50000) {
    for (let i = 0; i < n; ++i) {
      g.fillStyle = p.codebook.length ? hue(p.assigned[i] || 0) : '#333';
      g.fillRect(X(p.xs[i]) - r, Y(p.ys[i]) - r, 2 * r, 2 * r);
    }
  } else {
    // Many points: a pixel each, written into the picture's own pixels.
    const img = g.getImageData(0, 0, canvas.width, canvas.height);
    const d = img.data;
    const colours = p.codebook.map((_, i) => {
      g.fillStyle = hue(i);
      const h = g.fillStyle; // #rrggbb
      return [parseInt(h.slice(1, 3), 16), parseInt(h.slice(3, 5), 16), parseInt(h.slice(5, 7), 16)];
    });
    for (let i = 0; i < n; ++i) {
      const x = Math.floor(X(p.xs[i]));
      const y = Math.floor(Y(p.ys[i]));
      if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) continue;
      const c = colours[p.assigned[i]] || [51, 51, 51];
      const k = (y * canvas.width + x) * 4;
      d[k] = c[0];
      d[k + 1] = c[1];
      d[k + 2] = c[2];
    }
    g.putImageData(img, 0, 0);
  }
  const R = (large ? 7 : 4) * dpr;
  p.codebook.forEach((c, i) => {
    g.beginPath();
    g.arc(X(c[0]), Y(c[1]), R, 0, 2 * Math.PI);
    g.fillStyle = hue(i);
    g.fill();
    g.lineWidth = 2 * dpr;
    g.strokeStyle = '#000';
    g.stroke();
  });
}

function curveRows(csv) {
  const lines = decoder.decode(csv).trim().split('\n');
  const head = lines[0].split(',');
  return lines.slice(1).map((l) => {
    const f = l.split(',').map(Number);
    const o = {};
    head.forEach((h, i) => { o[h] = f[i]; });
    return o;
  });
}

const charts = {};
function chart(id, title, xName, yName, xLog) {
  const el = $(id);
  const width = Math.max(200, el.clientWidth || 300);
  const runs = [state ? curveRows(state.csv) : []].concat(otherRuns);
  // One row a step: its last iteration.
  const perStep = runs.map((rows) => {
    const m = new Map();
    for (const r of rows) m.set(r.step, r);
    return [...m.values()];
  });
  const xs = [...new Set(perStep.flatMap((rows) => rows.map((r) => r[xName])))].sort((a, b) => a - b);
  const data = [xs].concat(perStep.map((rows) => {
    const m = new Map(rows.map((r) => [r[xName], r[yName]]));
    return xs.map((x) => (m.has(x) && Number.isFinite(m.get(x)) ? m.get(x) : null));
  }));
  const series = [{ label: xName }].concat(perStep.map((_, i) => ({
    label: i === 0 ? 'this run' : 'run −' + i,
    stroke: i === 0 ? '#c0392b' : '#bbb',
    width: i === 0 ? 2 : 1,
    spanGaps: true,
    points: { show: true, size: i === 0 ? 6 : 3 },
  })));
  if (charts[id]) charts[id].destroy();
  el.textContent = '';
  try {
    charts[id] = new uPlot({
      title, width, height: 170, series, legend: { show: false },
      scales: { x: xLog ? { time: false, distr: 3, log: 2 } : { time: false } },
      axes: [{ label: xName }, { label: yName, size: 56 }],
    }, data, el);
  } catch (x) {
    el.textContent = title + ': ' + x.message;
  }
}

// On a narrow screen the panel goes below: the picture takes the width, and as
// much height as the experiment's area wants of it.
function fitStage() {
  const stage = $('stage');
  if (window.innerWidth >= 820 || !state) {
    stage.style.height = '';
    return;
  }
  const p = state.parsed;
  const want = Math.round(Math.min(0.7 * window.innerHeight, (stage.clientWidth - 16) * p.height / Math.max(1, p.width)) + 18);
  if (Math.abs(stage.clientHeight - want) > 2) stage.style.height = want + 'px';
}

function show() {
  fitStage();
  $('status').textContent = state.stdout;
  $('status').scrollTop = $('status').scrollHeight;
  const steps = state.stdout.split('\n').filter((l) => l.startsWith('Step '));
  $('last').textContent = steps.length ? steps[steps.length - 1] : 'Step 0';
  const p = state.parsed;
  const rows = curveRows(state.csv);
  const last = rows[rows.length - 1];
  $('f-step').textContent = String(p.step);
  $('f-centroids').textContent = String(p.codebook.length);
  $('f-total').textContent = last ? String(last.total_error) : '';
  $('f-mean').textContent = last ? String(last.mean_error) : '';
  $('f-squared').textContent = last ? String(last.mean_squared_error) : '';
  draw();
  chart('chart-curve', 'Distortion curve', 'entries', 'mean_error', true);
  chart('chart-snr', 'SNR (dB) against bits', 'rate', 'snr_db', false);
  updateButtons();
  if (exp.kind === 'new') {
    const v = exp.values;
    const frag = `seed=${v.seed}&points=${v.points}&width=${v.width}&height=${v.height}&steps=${exp.steps}` +
      `&lloyd=${v.lloyd}&maxsteps=${v.maxsteps}&threshold=${v.threshold}`;
    if (location.hash.slice(1) !== frag) history.replaceState(null, '', '#' + frag);
  }
}

function updateButtons() {
  $('run').textContent = running ? 'Pause' : 'Run';
  $('undo').disabled = !exp || (exp.steps === 0 && !priorRuns.length) || running;
  $('lloyd1').disabled = !state || running;
  $('next').disabled = !exp || running;
  $('save').disabled = !state;
  $('curve').disabled = !state;
}

function download(bytes, name, type) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes], { type }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
}

async function openFile(file) {
  return openBytes(file.name, new Uint8Array(await file.arrayBuffer()));
}

async function openBytes(name, bytes) {
  priorRuns.length = 0;
  const lobu = decoder.decode(bytes.slice(0, 20)).startsWith('# lobu experiment');
  remember();
  return go({ kind: 'file', lobu, values: readValues(), file: { name, bytes } }, 0);
}

function fromFragment() {
  const q = new URLSearchParams(location.hash.slice(1));
  const v = { ...defaults };
  for (const k of Object.keys(defaults)) if (q.has(k) && q.get(k) !== '' && Number.isFinite(Number(q.get(k)))) v[k] = Number(q.get(k));
  const steps = q.has('steps') ? Math.max(0, Math.floor(Number(q.get('steps')) || 0)) : 1;
  return { v, steps };
}

// ---- commands, keys, pointer --------------------------------------------------------
function act(f) {
  return () => {
    if (pending && f !== cancel) return;
    Promise.resolve(f()).catch((x) => { if (x.message !== 'cancelled') $('message').textContent = x.message; });
  };
}
const commands = {
  new: act(() => newExperiment(readValues(), 1)),
  next: act(() => { running = false; return step(1); }),
  lloyd1: act(() => { running = false; return lloydIteration(); }),
  undo: act(() => { running = false; return step(-1); }),
  run: () => { if (running) { running = false; updateButtons(); } else act(runOrPause)(); },
  save: act(() => state && download(state.lobu, `lobu-${exp.values.seed}-${state.parsed.step}.lobu`, 'application/x-lobu-experiment')),
  curve: act(() => state && download(state.csv, `lobu-${exp.values.seed}-curve.csv`, 'text/csv')),
  open: () => $('open').click(),
  examples: () => $('examples').focus(),
  cancel,
};
for (const id of ['new', 'next', 'undo', 'lloyd1', 'run', 'save', 'curve', 'cancel']) $(id).addEventListener('click', commands[id]);
$('open').addEventListener('change', () => { const f = $('open').files[0]; if (f) act(() => openFile(f))(); $('open').value = ''; });
for (const name of Object.keys(LOBU_EXAMPLES)) {
  const o = document.createElement('option');
  o.value = o.textContent = name;
  $('examples').appendChild(o);
}
$('examples').addEventListener('change', () => {
  const name = $('examples').value;
  $('examples').value = '';
  if (!name) return;
  const text = atob(LOBU_EXAMPLES[name]);
  const bytes = Uint8Array.from(text, (c) => c.charCodeAt(0));
  act(() => openBytes(name, bytes))();
});
for (const id of ['fit', 'large', 'links']) $(id).addEventListener('change', draw);

document.addEventListener('keydown', (e) => {
  if (e.ctrlKey || e.metaKey || e.altKey) return;
  if (e.target instanceof HTMLInputElement && e.target.type !== 'checkbox') return;
  const k = { PageDown: 'next', ArrowRight: 'next', ' ': 'next', PageUp: 'undo', ArrowLeft: 'undo', r: 'run', R: 'run',
    n: 'new', N: 'new', l: 'lloyd1', L: 'lloyd1', s: 'save', S: 'save', o: 'open', O: 'open', c: 'curve', C: 'curve', e: 'examples', E: 'examples',
    Escape: 'cancel' }[e.key];
  if (!k) return;
  e.preventDefault();
  commands[k]();
});

document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('on'); });
document.addEventListener('dragleave', () => document.body.classList.remove('on'));
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('on');
  const f = e.dataTransfer.files[0];
  if (f) act(() => openFile(f))();
});

new ResizeObserver(() => { if (state) show(); else draw(); }).observe(canvas);
window.addEventListener('hashchange', () => {
  const { v, steps } = fromFragment();
  if (exp && exp.kind === 'new' && location.hash.slice(1) === '') return;
  act(() => newExperiment(v, steps))();
});

// Runs the experiment to step n in one command (the benchmark's way in).
window.lobuGoTo = (n) => act(() => go(exp, n))();

// The address's fragment is the experiment: its values and its number of steps.
{
  const { v, steps } = fromFragment();
  act(() => newExperiment(v, steps))();
}
