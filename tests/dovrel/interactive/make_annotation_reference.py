#!/usr/bin/env python3
"""Writes annotation_reference.txt beside this script: the annotations of a
few corpus files as qpdf reads them (qpdf --json=2: each page's /Annots and
the objects they name) and the URIs of their links as `pdfinfo -url` lists
them, for the annotation test to compare with. Needs qpdf and pdfinfo; the
corpus folder is tests/corpus, or the first argument.

One block per file:
  file <path relative to the corpus>
  annot <page> <object> <Subtype name, or - without one> rect=<4 numbers or ->
        contents=<UTF-8 in hex, or -> color=<numbers of C, comma-separated, or ->
        quads=<QuadPoints numbers / 8>
  url <page> <URI in hex>
Annotations appear in /Annots order, each object once per page; entries
written in place (no object of their own) are left out."""
import json
import os
import subprocess
import sys

FILES = [
    "robustness/font-encoding/ZapfDingbats.pdf",
    "robustness/font-cjk/issue-463-example.pdf",
    "robustness/encrypted/issue17215.pdf",
    "robustness/graphics/annotation-underline-without-appearance.pdf",
    "robustness/graphics/annotation-strikeout-without-appearance.pdf",
    "tables/icdar2013/eu-001.pdf",
    "tables/icdar2013/us-001.pdf",
    "tables/icdar2013/us-025.pdf",
    "robustness/encrypted/bug1815476.pdf",
]


def is_ref(value):
    return isinstance(value, str) and value.endswith(" R")


def text_of(value):
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:].encode("utf-8")
    if isinstance(value, str) and value.startswith("b:"):
        return bytes.fromhex(value[2:])
    return None


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "../../corpus"))
    lines = []
    for rel in FILES:
        path = os.path.join(corpus, rel)
        run = subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", "--password=", path],
                             capture_output=True, check=False)
        data = json.loads(run.stdout)
        objects = data["qpdf"][1]

        def resolve(value):
            for _ in range(32):
                if not is_ref(value):
                    return value
                value = objects.get("obj:" + value, {}).get("value")
            return None

        lines.append("file " + rel)
        for number, page in enumerate(data["pages"], 1):
            annots = resolve(resolve(page["object"]).get("/Annots"))
            seen = set()
            for item in annots if isinstance(annots, list) else []:
                if not is_ref(item) or item in seen:
                    continue
                seen.add(item)
                annot = resolve(item)
                annot = annot if isinstance(annot, dict) else {}
                subtype = annot.get("/Subtype")
                name = subtype[1:] if isinstance(subtype, str) and subtype.startswith("/") else "-"
                rect = resolve(annot.get("/Rect"))
                rect_text = ",".join(repr(float(v)) for v in rect[:4]) if isinstance(rect, list) and len(rect) >= 4 else "-"
                contents = text_of(resolve(annot.get("/Contents")))
                colour = resolve(annot.get("/C"))
                colour_text = ",".join(repr(float(v)) for v in colour) if isinstance(colour, list) and colour else "-"
                quads = resolve(annot.get("/QuadPoints"))
                lines.append("annot %d %s %s rect=%s contents=%s color=%s quads=%d" % (
                    number, item.split()[0], name, rect_text, contents.hex() if contents else "-", colour_text,
                    len(quads) // 8 if isinstance(quads, list) else 0))
        urls = subprocess.run(["pdfinfo", "-url", path], capture_output=True, check=False).stdout
        for row in urls.decode("utf-8", "replace").splitlines()[1:]:
            parts = row.split(None, 2)
            if len(parts) == 3 and parts[0].isdigit():
                lines.append("url %s %s" % (parts[0], parts[2].encode("utf-8").hex()))
    with open(os.path.join(here, "annotation_reference.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
