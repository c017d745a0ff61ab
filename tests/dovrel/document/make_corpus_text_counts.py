#!/usr/bin/python3
"""Regenerates corpus_text_counts.txt: for every page of every PDF under the
corpus's tables/ folder, the non-space characters that pdftotext
(poppler-utils) extracts, as counts per character. One line per page:
"<path relative to the corpus>\t<page>\t<hex code>:<count> ...". Run on a
developer machine; the test only reads the stored file.
Usage: make_corpus_text_counts.py [corpus-dir]
"""

import collections
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def page_count(path):
    out = subprocess.run(["pdfinfo", path], capture_output=True, text=True, timeout=120).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(HERE, "../../corpus"))
    lines = []
    for folder, _, files in sorted(os.walk(os.path.join(corpus, "tables"))):
        for name in sorted(files):
            if not name.endswith(".pdf"):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, corpus)
            for page in range(1, page_count(path) + 1):
                text = subprocess.run(["pdftotext", "-q", "-enc", "UTF-8", "-f", str(page), "-l", str(page), path, "-"],
                                      capture_output=True, timeout=120).stdout.decode("utf-8", "replace")
                counts = collections.Counter(c for c in text if not c.isspace())
                cells = " ".join("%04X:%d" % (ord(c), n) for c, n in sorted(counts.items()))
                lines.append("%s\t%d\t%s" % (relative, page, cells))
    with open(os.path.join(HERE, "corpus_text_counts.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
