#!/usr/bin/env python3
"""Writes outline_reference.txt beside this script: the outlines of a few
corpus files as qpdf reads them (qpdf --json=2, its outlines and objects),
for the outline test to compare with. Needs qpdf; the corpus folder is
tests/corpus, or the first argument.

One block per file:
  file <path relative to the corpus>
  root <object number of the Outlines dictionary>
  item <object> parent=<object> kids=<a,b,...> page=<n, 0 for none>
       open=<1 when /Count is above 0> fit=<name or -> nums=<numbers, n for null>
       title=<UTF-8 title in hex>
in the order of qpdf's tree, depth first."""
import json
import os
import subprocess
import sys

FILES = [
    "robustness/structure/lin1.pdf",
    "robustness/encrypted/V4.pdf",
    "robustness/encrypted/V4-aes.pdf",
    "robustness/encrypted/enc-R2,V1.pdf",
    "robustness/encrypted/enc-R3,V2,O=master.pdf",
    "robustness/encrypted/metadata-crypt-filter.pdf",
    "robustness/structure/hybrid-xref.pdf",
    "robustness/damaged/badlin1.pdf",
    "robustness/damaged/leading-junk.pdf",
    "robustness/encrypted/encrypted_doc_no_id.pdf",
    "robustness/font-cjk/issue-71-duplicate-chars.pdf",
    "robustness/font-cjk/issue15262.pdf",
    "tables/icdar2013/us-007.pdf",
    "tables/icdar2013/us-008.pdf",
    "tables/icdar2013/us-016.pdf",
    "tables/icdar2013/us-017.pdf",
    "tables/icdar2013/us-019.pdf",
    "tables/icdar2013/us-036.pdf",
]


def number(ref):
    return int(ref.split()[0]) if isinstance(ref, str) and ref.endswith(" R") else 0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "../../corpus"))
    lines = []
    for rel in FILES:
        run = subprocess.run(["qpdf", "--json=2", "--json-key=outlines", "--json-key=qpdf", "--password=",
                              os.path.join(corpus, rel)], capture_output=True, check=False)
        data = json.loads(run.stdout)
        objects = data["qpdf"][1]
        value = lambda n: objects.get("obj:%d 0 R" % n, {}).get("value", {})
        root = number(value(number(objects["trailer"]["value"]["/Root"])).get("/Outlines"))
        lines.append("file " + rel)
        lines.append("root %d" % root)

        def walk(items, parent):
            for item in items:
                num = number(item["object"])
                count = value(num).get("/Count", 0)
                dest = item.get("dest")
                fit, nums = "-", ""
                if isinstance(dest, list) and len(dest) >= 2 and number(dest[0]) and str(dest[1]).startswith("/"):
                    fit = dest[1][1:]
                    nums = ",".join("n" if v is None else repr(float(v)) for v in dest[2:])
                page = item.get("destpageposfrom1") or 0
                kids = ",".join(str(number(k["object"])) for k in item["kids"])
                lines.append("item %d parent=%d kids=%s page=%d open=%d fit=%s nums=%s title=%s" % (
                    num, parent, kids, page, 1 if isinstance(count, int) and count > 0 else 0, fit, nums,
                    item["title"].encode("utf-8").hex()))
                walk(item["kids"], num)

        walk(data["outlines"], root)
    with open(os.path.join(here, "outline_reference.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
