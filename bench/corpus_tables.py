"""The table PDFs of the test corpus and what its MANIFEST says of them."""
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.environ.get("TABULON_CORPUS_DIR", os.path.normpath(os.path.join(HERE, "..", "tests", "corpus")))
# Passwords of the table PDFs, as the MANIFEST gives them.
PASSWORDS = {"tables/camelot/health_protected.pdf": "userpass"}


def table_pdfs():
    root = os.path.join(CORPUS, "tables")
    out = []
    for folder in sorted(os.listdir(root)):
        for name in sorted(os.listdir(os.path.join(root, folder))):
            if name.endswith(".pdf"):
                out.append("tables/%s/%s" % (folder, name))
    return out


def expected_tables():
    """{pdf: [(csv path, [pages])]} from the MANIFEST's CSV lines."""
    out = {}
    with open(os.path.join(CORPUS, "MANIFEST.md"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\|\s*(tables/\S+)\.(\d+)\.csv\s*\|", line)
            if not m:
                continue
            pages = []
            p = re.search(r"page\(s\) ([0-9][0-9 ,\-]*?)(?:,\s*\d+x\d+|\s*\|)", line)
            if p:
                for part in p.group(1).replace(" ", "").split(","):
                    if "-" in part:
                        a, b = part.split("-")
                        pages.extend(range(int(a), int(b) + 1))
                    elif part:
                        pages.append(int(part))
            csv_path = "%s.%s.csv" % (m.group(1), m.group(2))
            out.setdefault(m.group(1) + ".pdf", []).append((csv_path, pages))
    return out
