#!/usr/bin/env python3
"""Writes form_reference.txt beside this script: the form fields of two
corpus files as qpdf reads them (qpdf --json=2, its acroform and objects),
for the form test to compare with. Needs qpdf; the corpus folder is
tests/corpus, or the first argument.

One block per file:
  file <path relative to the corpus>
  field <object> type=<1 push button, 2 check box, 3 radio, 4 choice, 8 text>
        t=<partial name, UTF-8 in hex> tu=<alternative name in hex, - for none>
        v=<value in hex, - for none> q=<quadding> page=<page from 1>
  node <object of a node above the fields>
  states <widget object> n=<names of AP N, comma-separated> d=<names of AP D>
         as=<AS name, - for none>
in qpdf's field order; node and states lines after the fields."""
import json
import os
import subprocess
import sys

FILES = [
    "robustness/encrypted/bug1815476.pdf",
    "robustness/font-cjk/issue15262.pdf",
]


def number(ref):
    return int(ref.split()[0]) if isinstance(ref, str) and ref.endswith(" R") else 0


def field_type(ft, flags):
    if ft == "/Btn":
        return 1 if flags & 0x10000 else 3 if flags & 0x8000 else 2
    return {"/Ch": 4, "/Tx": 8, "/Sig": 9}.get(ft, 0)


def text(value):
    """A qpdf JSON string as UTF-8 hex; '-' for none."""
    if not isinstance(value, str):
        return "-"
    if value.startswith("u:"):
        value = value[2:]
    elif value.startswith("b:"):
        return bytes.fromhex(value[2:]).hex() or "-"
    return value.encode("utf-8").hex() or "-"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "../../corpus"))
    lines = []
    for rel in FILES:
        run = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", "--password=",
                              os.path.join(corpus, rel)], capture_output=True, check=False)
        data = json.loads(run.stdout)
        objects = data["qpdf"][1]
        value = lambda n: objects.get("obj:%d 0 R" % n, {}).get("value", {})
        lines.append("file " + rel)
        nodes, states = [], []
        for field in data["acroform"]["fields"]:
            num = number(field["object"])
            kind = field_type(field["fieldtype"], field["fieldflags"])
            # qpdf names a field without TU by its full name.
            alternative = field["alternativename"] if "/TU" in value(num) else None
            lines.append("field %d type=%d t=%s tu=%s v=%s q=%d page=%d" % (
                num, kind, text(field["partialname"]), text(alternative), text(field["value"]),
                field["quadding"], field["pageposfrom1"]))
            parent = number(field["parent"])
            while parent and parent not in nodes:
                nodes.append(parent)
                parent = number(value(parent).get("/Parent"))
            widget = number(field["annotation"]["object"])
            if kind == 3:
                ap = value(widget).get("/AP", {})
                names = lambda key: ",".join(sorted(ap.get(key, {}).keys())) if isinstance(ap.get(key), dict) else "-"
                states.append("states %d n=%s d=%s as=%s" % (widget, names("/N"), names("/D"),
                                                             value(widget).get("/AS", "-")))
        lines += ["node %d" % n for n in nodes] + states
    with open(os.path.join(here, "form_reference.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
