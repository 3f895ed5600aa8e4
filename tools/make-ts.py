#!/usr/bin/env python3
"""The English translation's source file, resources/lobu_en.ts, against the program's texts.

Every text a user reads is in the resource tables (strings, menus, dialogs) or marked in the
sources by AfxTr, AfxTrNoop or AfxTrQ with its context. This script gathers them all:

    python3 tools/make-ts.py          # adds new texts (unfinished), drops gone ones
    python3 tools/make-ts.py --same   # adds new texts translated as they are (English already)
    python3 tools/make-ts.py --check  # exit 1 unless every text has a finished translation
                                      # and the file holds no other

Python's standard library only.
"""
import pathlib
import re
import sys
import xml.etree.ElementTree as ET

ROOT = pathlib.Path(__file__).resolve().parent.parent
TS = ROOT / "resources" / "lobu_en.ts"
LITERAL = r'"(?:[^"\\]|\\.)*"'
LITERALS = LITERAL + r'(?:\s*' + LITERAL + r')*'
SOURCES = ["experiment", "framework", "view", "shell", "lobu-run"]


def unescape(literals):
    """The text of adjacent C string literals, escapes resolved, UTF-8 kept."""
    out = bytearray()
    for lit in re.findall(LITERAL, literals):
        body = lit[1:-1].encode("utf-8")
        i = 0
        while i < len(body):
            c = body[i]
            if c == 0x5C:
                e = chr(body[i + 1])
                out += {"n": b"\n", "t": b"\t", '"': b'"', "\\": b"\\", "'": b"'"}[e]
                i += 2
            else:
                out.append(c)
                i += 1
    return out.decode("utf-8")


def texts():
    found = []

    def add(context, text):
        if text and (context, text) not in found:
            found.append((context, text))

    res = ROOT / "resources"
    for m in re.finditer(r"\{\s*\d+\s*,\s*(" + LITERALS + r")\s*\}", (res / "StringTable.inc").read_text("utf-8")):
        add("StringTable", unescape(m.group(1)))
    for m in re.finditer(r"\{\s*(" + LITERAL + r")\s*,\s*\w+\s*\}", (res / "Menus.inc").read_text("utf-8")):
        add("Menu", unescape(m.group(1)))
    dialogs = (res / "DialogTemplates.inc").read_text("utf-8")
    for m in re.finditer(r",\s*(" + LITERAL + r")\s*\},", dialogs):
        add("Dialog", unescape(m.group(1)))
    for m in re.finditer(r"\{IDD_\w+,\s*(" + LITERAL + r")", dialogs):
        add("Dialog", unescape(m.group(1)))
    call = re.compile(r"\bAfxTr(?:Noop|Q)?\(\s*\"(\w+)\"\s*,\s*(" + LITERALS + r")\s*\)")
    for folder in SOURCES:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                for m in call.finditer(path.read_text("utf-8")):
                    add(m.group(1), unescape(m.group(2)))
    return found


def read_ts():
    if not TS.exists():
        return {}
    done = {}
    for context in ET.parse(TS).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            translation = message.find("translation")
            done[(name, message.findtext("source"))] = (
                translation.text or "",
                translation.get("type") == "unfinished",
            )
    return done


def write_ts(entries, done):
    root = ET.Element("TS", version="2.1", language="en", sourcelanguage="ro")
    contexts = {}
    for context, text in entries:
        if context not in contexts:
            contexts[context] = ET.SubElement(root, "context")
            ET.SubElement(contexts[context], "name").text = context
        message = ET.SubElement(contexts[context], "message")
        ET.SubElement(message, "source").text = text
        translation = ET.SubElement(message, "translation")
        text_done, unfinished = done.get((context, text), ("", True))
        translation.text = text_done
        if unfinished or not text_done:
            translation.set("type", "unfinished")
    ET.indent(root)
    body = ET.tostring(root, encoding="unicode")
    TS.write_text('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n' + body + "\n", "utf-8")


def main():
    entries = texts()
    done = read_ts()
    if "--check" in sys.argv[1:]:
        wanted = set(entries)
        missing = [e for e in entries if e not in done]
        unfinished = [e for e in entries if e in done and (done[e][1] or not done[e][0])]
        extra = [e for e in done if e not in wanted]
        for label, rows in (("missing", missing), ("unfinished", unfinished), ("not in the program", extra)):
            for context, text in rows:
                print(f"{TS.name}: {label}: [{context}] {text!r}")
        print(f"{len(entries)} texts, {len(missing)} missing, {len(unfinished)} unfinished, {len(extra)} extra")
        return 1 if missing or unfinished or extra else 0
    if "--same" in sys.argv[1:]:
        for entry in entries:
            done.setdefault(entry, (entry[1], False))
    write_ts(entries, done)
    return 0


if __name__ == "__main__":
    sys.exit(main())
