"""Lists the workbook cells that hold two or more numbers side by side, the
mark of table columns read as one cell, over the corpus's table PDFs and the
bundled samples; and counts the samples' cells typed as numbers.

A number is every text the converter types as one and the values a table
prints beside them: digits with grouping commas or points, a decimal point
or comma, a leading sign (also U+2212 and the triangle marks), a currency
sign, parentheses, a percent sign, or a date of digits parted by '/', '-'
or '.'. A number grouped by single spaces ("100 000") is one number, not
two; a note mark ("(1)") is no number of its own.

Usage: number_cells_test.py TABULON CORPUS_DIR SAMPLES_DIR [--jobs N]
Prints every listed cell and the counts; exits 1 when the corpus holds
more such cells than CORPUS_LIMIT, the samples more than the cells typed
so on their pages (SAMPLES_LIMIT), the samples fewer typed numbers than
SAMPLES_NUMBERS, or a conversion fails.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import prerequisite  # noqa: E402
from conservation_test import manifest_pdfs, run  # noqa: E402

openpyxl = prerequisite.import_or_end("openpyxl", prerequisite.OPENPYXL)

# Three cells hold two values typed as one text: eu-007's "St Hubert 41
# (18.7%)", us-028's "19 40" and anticlockwise_table_2's row of bracketed
# values.
CORPUS_LIMIT = 3
# The spanning-header samples type "63 (18.5%)" and its like into one cell:
# eight cells in each of the two samples; the column-shapes grid prints two
# phone numbers set in double spaces, each one drawn cell.
SAMPLES_LIMIT = 18
# The samples' number cells, counted when the check was written.
SAMPLES_NUMBERS = 212

# Brackets go in pairs: "(46" in a sentence is no value.
NUMBER = re.compile(r"[(]?[-\u2212+\u25B2\u25B3]?[$\u20AC\u00A3\u00A5\\]?[-\u2212+]?"
                    r"(?:\d{1,3}(?:,\d{3})+|\d{1,3}(?:\.\d{3})+(?=,)|\d+)?(?:[.,]\d+)?\s?%?[)]?")
DATE = re.compile(r"\d{1,4}([/.-])\d{1,2}\1\d{1,4}")
NOTE_MARK = re.compile(r"[(\[][0-9A-Za-z]{1,2}[)\]]")
SPACE_GROUPED = re.compile(r"(?<![\d,.])\d{1,3}(?: \d{3})+(?:[.,]\d+)?(?![\d,.])")


def is_number(token):
    if NOTE_MARK.fullmatch(token) or token.startswith("(") != token.endswith(")"):
        return False
    return any(c.isdigit() for c in token) and bool(NUMBER.fullmatch(token) or DATE.fullmatch(token))


def numbers_side_by_side(text):
    """Whether a cell's text holds two numbers next to each other."""
    tokens = SPACE_GROUPED.sub(lambda m: m.group(0).replace(" ", ""), text).split()
    return any(is_number(a) and is_number(b) for a, b in zip(tokens, tokens[1:]))


def scan(path):
    """([(sheet!cell, text)] of the cells of numbers side by side, count of number cells)."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        wb = openpyxl.load_workbook(path)
    found, numbers = [], 0
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if isinstance(c.value, (int, float)) and not isinstance(c.value, bool):
                    numbers += 1
                elif isinstance(c.value, str) and numbers_side_by_side(c.value):
                    found.append(("%s!%s" % (ws.title, c.coordinate), c.value))
    return found, numbers


def convert_and_scan(tool, pdf, password):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.xlsx")
        args = [tool, "--quiet"] + (["--password-stdin"] if password is not None else []) + [pdf, "-o", out]
        result = run(args, password)
        if result.returncode != 0:
            return None, "conversion failed with exit %d" % result.returncode
        return scan(out), None


def survey(tool, pdfs, jobs):
    """(listed cells, typed numbers, failures) over [(label, path, password)]."""
    listed, numbers, failures = [], 0, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [(label, pool.submit(convert_and_scan, tool, path, pw)) for label, path, pw in pdfs]
        for label, future in futures:
            result, error = future.result()
            if error:
                failures.append("%s: %s" % (label, error))
                continue
            found, typed = result
            numbers += typed
            listed += [(label, where, text) for where, text in found]
    return listed, numbers, failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("corpus")
    parser.add_argument("samples")
    parser.add_argument("--jobs", type=int, default=4)
    opts = parser.parse_args()
    corpus = [(rel, os.path.join(opts.corpus, rel), pw) for rel, pw in manifest_pdfs(opts.corpus)]
    samples = [(name, os.path.join(opts.samples, name), None)
               for name in sorted(os.listdir(opts.samples)) if name.endswith(".pdf")]
    if not corpus or not samples:
        print("no table PDF in the MANIFEST or no sample", file=sys.stderr)
        return 1
    failed = False
    for title, pdfs, limit in (("corpus", corpus, CORPUS_LIMIT), ("samples", samples, SAMPLES_LIMIT)):
        listed, numbers, failures = survey(opts.tool, pdfs, opts.jobs)
        for label, where, text in listed:
            print("%s %s: %r" % (label, where, text))
        for line in failures:
            print(line)
        print("%s: %d cells of numbers side by side (at most %d), %d number cells" % (title, len(listed), limit, numbers))
        failed = failed or bool(failures) or len(listed) > limit
        if title == "samples" and numbers < SAMPLES_NUMBERS:
            print("samples: %d number cells, fewer than %d" % (numbers, SAMPLES_NUMBERS))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
