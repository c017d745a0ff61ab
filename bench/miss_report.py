#!/usr/bin/python3
"""For each PDF named, converts it and lists the expected cells the workbook
misses and the workbook's rows, to see why recall is low.

Usage: miss_report.py TABULON tables/folder/name.pdf ...
"""
import collections
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_tables import expected_tables  # noqa: E402
from score import convert, expected_cells, norm, shown  # noqa: E402
import openpyxl  # noqa: E402


def rows_of(path):
    wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            cells = [norm(shown(c)) for c in row]
            if any(cells):
                out.append((ws.title, cells))
    return out


def main():
    tool = os.path.abspath(sys.argv[1])
    tables = expected_tables()
    for pdf in sys.argv[2:]:
        csvs = tables[pdf]
        pages = sorted({p for _, ps in csvs for p in ps})
        with tempfile.TemporaryDirectory() as work:
            out = os.path.join(work, "out.xlsx")
            code, msg = convert(tool, pdf, pages, out)
            rows = rows_of(out) if code == 0 and os.path.exists(out) else []
        got = [c for _, r in rows for c in r if c]
        want = expected_cells([c for c, _ in csvs])
        pool = collections.Counter(got)
        missing = []
        for t in want:
            if pool[t] > 0:
                pool[t] -= 1
            else:
                missing.append(t)
        print("=" * 70)
        print("%s pages %s exit %d %s: expected %d, found %d, output %d" %
              (pdf, pages, code, msg, len(want), len(want) - len(missing), len(got)))
        print("-- missing (first 25):", missing[:25])
        print("-- workbook rows (first 30):")
        for title, r in rows[:30]:
            print("  [%s] %s" % (title, r))


if __name__ == "__main__":
    main()
