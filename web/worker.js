// The page's worker: runs lobu-run on files in the module's memory, a fresh
// instance of the module for each command (compiled once), so that no run leaves
// anything behind for the next. The page may end the worker at any time (Cancel).
'use strict';
let compiled = null;

function wasmBytes() {
  const text = atob(LOBU_WASM_BASE64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes;
}

async function run(args, files, wanted) {
  if (!compiled) compiled = await WebAssembly.compile(wasmBytes());
  const out = [];
  const err = [];
  const m = await createLobuEngine({
    noInitialRun: true,
    print: (s) => out.push(s),
    printErr: (s) => err.push(s),
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
      return {};
    },
  });
  for (const [name, bytes] of Object.entries(files)) m.FS.writeFile(name, bytes);
  let rc;
  try {
    rc = m.callMain(args);
  } catch (e) {
    if (e && e.name === 'ExitStatus') rc = e.status;
    else throw e;
  }
  const outputs = {};
  for (const name of wanted) {
    try {
      outputs[name] = m.FS.readFile(name);
    } catch (e) {
      // not written
    }
  }
  const lines = (a) => a.map((s) => s + '\n').join('');
  return { rc, stdout: lines(out), stderr: lines(err), files: outputs };
}

onmessage = async (e) => {
  const { id, args, files, wanted } = e.data;
  try {
    const result = await run(args, files || {}, wanted || []);
    postMessage({ id, ...result });
  } catch (x) {
    postMessage({ id, error: String(x && x.message ? x.message : x) });
  }
};
