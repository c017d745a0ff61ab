#!/usr/bin/python3
"""Accuracy of tabulon on the corpus's table PDFs against the expected CSVs
the MANIFEST lists: recall (expected non-empty cells found) and precision
(output cells that match), per PDF, per source folder and overall.

A cell's text is compared after NFKC, white space folded to one space and
trimmed; a number cell counts as the text its number format shows. Each
output cell matches at most once.

Usage: score.py TABULON
"""
import collections
import csv
import datetime
import os
import subprocess
import sys
import tempfile
import unicodedata
import warnings

import openpyxl

from corpus_tables import CORPUS, PASSWORDS, expected_tables


def norm(text):
    return " ".join(unicodedata.normalize("NFKC", text).split())


def shown(cell):
    """The text a cell shows, by its number format for numbers."""
    v = cell.value
    if v is None:
        return ""
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    if isinstance(v, (int, float)):
        fmt = cell.number_format or "General"
        if fmt == "General":
            if isinstance(v, float) and v.is_integer():
                return str(int(v))
            return repr(v) if isinstance(v, float) else str(v)
        decimals = 0
        if "." in fmt:
            decimals = len(fmt.split(".", 1)[1].split(";")[0].rstrip("%").replace("_", "").replace(")", ""))
        grouped = "," in fmt
        text = format(v, ("," if grouped else "") + "." + str(decimals) + "f")
        if fmt.endswith("%"):
            text = format(v * 100, "." + str(decimals) + "f") + "%"
        return text
    if isinstance(v, (datetime.date, datetime.datetime)):
        return str(v)
    return str(v)


def output_cells(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        wb = openpyxl.load_workbook(path)
    out = []
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for c in row:
                t = norm(shown(c))
                if t:
                    out.append(t)
    return out


def expected_cells(csv_paths):
    out = []
    for rel in csv_paths:
        with open(os.path.join(CORPUS, rel), encoding="utf-8", newline="") as f:
            for row in csv.reader(f):
                for cell in row:
                    t = norm(cell)
                    if t:
                        out.append(t)
    return out


def convert(tool, pdf, pages, out):
    argv = [tool, "--quiet"]
    password = PASSWORDS.get(pdf)
    if password:
        argv.append("--password-stdin")
    if pages:
        argv += ["--pages", "%d-%d" % (min(pages), max(pages))]
    argv += [os.path.join(CORPUS, pdf), "-o", out]
    result = subprocess.run(argv, input=(password + "\n") if password else "", capture_output=True, text=True,
                            timeout=600)
    return result.returncode, result.stderr.strip()


def main():
    tool = os.path.abspath(sys.argv[1])
    tables = expected_tables()
    per_folder = collections.defaultdict(lambda: [0, 0, 0, 0])  # expected, found, output, matched
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for pdf in sorted(tables):
            csvs = tables[pdf]
            pages = sorted({p for _, ps in csvs for p in ps})
            out = os.path.join(work, "out.xlsx")
            code, message = convert(tool, pdf, pages, out)
            got = output_cells(out) if code == 0 and os.path.exists(out) else []
            if os.path.exists(out):
                os.remove(out)
            want = expected_cells([c for c, _ in csvs])
            pool = collections.Counter(got)
            found = 0
            for t in want:
                if pool[t] > 0:
                    pool[t] -= 1
                    found += 1
            folder = pdf.split("/")[1]
            acc = per_folder[folder]
            acc[0] += len(want)
            acc[1] += found
            acc[2] += len(got)
            acc[3] += found
            rows.append((pdf, len(want), found, len(got), code, message))
    print("%-46s %6s %6s %6s %7s %7s" % ("pdf", "expect", "found", "output", "recall", "precis"))
    for pdf, want, found, got, code, message in rows:
        recall = 100.0 * found / want if want else 0.0
        precision = 100.0 * found / got if got else 0.0
        note = "" if code == 0 else "  (exit %d: %s)" % (code, message)
        print("%-46s %6d %6d %6d %6.1f%% %6.1f%%%s" % (pdf, want, found, got, recall, precision, note))
    print()
    total = [0, 0, 0, 0]
    for folder in sorted(per_folder):
        e, f, o, m = per_folder[folder]
        total = [a + b for a, b in zip(total, per_folder[folder])]
        print("%-12s recall %5.1f%%  precision %5.1f%%  (%d of %d expected, %d output cells)" %
              (folder, 100.0 * f / e if e else 0, 100.0 * m / o if o else 0, f, e, o))
    e, f, o, m = total
    print("%-12s recall %5.1f%%  precision %5.1f%%  (%d of %d expected, %d output cells)" %
          ("overall", 100.0 * f / e if e else 0, 100.0 * m / o if o else 0, f, e, o))
    low = [r for r in rows if r[1] and 100.0 * r[2] / r[1] < 50.0]
    print("\nbelow 50 %% recall: %d PDFs" % len(low))
    for pdf, want, found, got, code, message in low:
        if code != 0:
            cause = "not converted (exit %d: %s)" % (code, message)
        elif got == 0:
            cause = "no cell text in the workbook"
        else:
            cause = "%d of %d expected cells found among %d output cells" % (found, want, got)
        print("  %s: %s" % (pdf, cause))


if __name__ == "__main__":
    main()
