"""Puts the page, its script, the chart library, the worker, the module's glue and
the module itself (as base64) into one file that opens from disk with no request
to anything: web/assemble.py WEB_DIR ENGINE_DIR OUT_HTML"""
import base64
import json
import os
import sys

web, engine, out = sys.argv[1:4]


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def inline_script(text, what):
    # A script's text ends at the first "</script": none may hold one.
    if "</script" in text.lower():
        sys.exit(f"assemble: {what} holds '</script' and cannot be inlined")
    return text


wasm = base64.b64encode(open(os.path.join(engine, "lobu-engine.wasm"), "rb").read()).decode()
worker = (read(os.path.join(engine, "lobu-engine.js")) + "\nconst LOBU_WASM_BASE64 = '" + wasm + "';\n" +
          read(os.path.join(web, "worker.js")))
uplot = os.path.join(web, "node_modules", "uplot", "dist")
page = read(os.path.join(web, "page.html"))
# The shipped examples, opened as a file of the user's would be.
repo = os.path.dirname(os.path.abspath(web))
examples = {}
for rel in ["data/clusters.csv", "data/gradient.csv", "data/moons.csv", "data/ring.csv", "docs/anscombe.csv",
            "data/landscape.pgm"]:
    examples[os.path.basename(rel)] = base64.b64encode(open(os.path.join(repo, rel), "rb").read()).decode()
examples_js = "const LOBU_EXAMPLES = " + json.dumps(examples) + ";\n"
for mark, text, what in [
    ("/*UPLOT_CSS*/", read(os.path.join(uplot, "uPlot.min.css")), "uPlot's style"),
    ("/*UPLOT_JS*/", read(os.path.join(uplot, "uPlot.iife.min.js")), "uPlot"),
    ("/*PAGE_JS*/", examples_js + read(os.path.join(web, "page.js")), "the page's script"),
    ("/*WORKER_JS*/", worker, "the worker"),
]:
    if mark not in page:
        sys.exit(f"assemble: page.html lacks {mark}")
    page = page.replace(mark, inline_script(text, what), 1)
tmp = out + ".tmp"
with open(tmp, "w", encoding="utf-8") as f:
    f.write(page)
os.replace(tmp, out)
print(f"assemble: {out}, {os.path.getsize(out)} bytes")
