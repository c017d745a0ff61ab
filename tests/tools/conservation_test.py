"""Every character the document library delivers reaches the workbook.

For every table PDF of the corpus's MANIFEST (the tables and the files
written for this project), every sample PDF, and a conversion with a
settings file of one user table region over a whole page, converted with
the default options and with --no-continue, the multiset of the characters
of the text runs the library delivers for the pages (read through its
exported calls by the pdf_digest tool) must be held by the workbook's cells,
a number cell counting as the text its number format shows.

Left out on both sides, by rule:
- white space, control characters and invisible format marks (Unicode
  categories Cc and Cf): a cell shows none of them, and the converter trims
  and pads spaces by design;
- compatibility forms are compared after NFKC normalisation: the converter
  folds full-width letters and digits to ASCII;
- a run drawn again over itself (the same text and size at an origin within
  a fifth of the size, the usual way of faking bold type or a shadow) counts
  once: the converter keeps one copy and makes it bold;
- a run in a simple font that the font table marks all capitals or small
  capitals counts with its ASCII letters in capitals, as the converter
  shows them.

Usage: conservation_test.py TABULON PDF_DIGEST CORPUS_DIR --sheet-texts SHEET_TEXTS
       [--samples DIR] [--jobs N] [--only PATH]
A loss prints the file, the options, the page, the lost text and the step
that lost it: continuing a sheet of an earlier page (lost with the default
options only), writing the sheet (the page's sheet held it: sheet_texts
shows it as composed before it is written) or reading and composing the
page (the page's sheet lacked it). The script exits 1 on any loss or failed
conversion.
"""
import argparse
import collections
import concurrent.futures
import math
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import child_limits  # noqa: E402
import prerequisite  # noqa: E402

openpyxl = prerequisite.import_or_end("openpyxl", prerequisite.OPENPYXL)

MODES = ([], ["--no-continue"])


def counted(c):
    return not c.isspace() and unicodedata.category(c) not in ("Cc", "Cf")


def chars(text):
    return [c for c in unicodedata.normalize("NFKC", text) if counted(c)]


def manifest_pdfs(corpus):
    """The table PDFs and the written ones of the MANIFEST with their
    password (None: none)."""
    out = []
    with open(os.path.join(corpus, "MANIFEST.md"), encoding="utf-8") as f:
        for line in f:
            if not line.startswith(("| tables/", "| written/")):
                continue
            cols = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cols) < 5 or not cols[0].endswith(".pdf"):
                continue
            # "-", or the user password first ("userpass (owner: ownerpass)").
            password = cols[4].split()[0].strip("'") if cols[4] not in ("", "-") else None
            out.append((cols[0], password))
    return out


def run(args, password):
    stdin = (password + "\n").encode("utf-8") if password is not None else b""
    result = child_limits.run(args, input=stdin, capture_output=True)
    if child_limits.out_of_cpu(result):
        # Told apart from a failure: the same as a hang.
        raise subprocess.TimeoutExpired(args, result.cpu_limit)
    return result


# --- the library's side ----------------------------------------------------

TEXT = re.compile(r"  text seq=\S+ words=\S+ font=(-?\d+) size=(\S+) origin=(\S+),(\S+) advance=(\S+)$")
FONT = re.compile(r"font (\d+) flags=(-?\d+) base=.* subtype=(\S*) ")
CAPITALS = 0x10000 | 0x20000  # all capitals, small capitals
UTF16 = re.compile(r"    utf16=([0-9a-f]*)$")


def delivered_runs(digest_tool, pdf, password):
    """[[(text, size, x, y)] per page] from the digest of the PDF."""
    args = [digest_tool, "--no-font-programs"] + (["--password-stdin"] if password is not None else []) + [pdf]
    result = run(args, password)
    if result.returncode != 0:
        raise RuntimeError("pdf_digest exit %d: %s" % (result.returncode, result.stderr.decode(errors="replace")))
    pages = []
    place = None
    capitals = set()
    lines = result.stdout.decode("utf-8", errors="replace").splitlines()
    for line in lines:
        m = FONT.match(line)
        if m and int(m.group(2)) > 0 and int(m.group(2)) & CAPITALS and m.group(3) != "Type0":
            capitals.add(int(m.group(1)))
    for line in lines:
        if re.match(r"page \d+ ", line):
            pages.append([])
            continue
        m = TEXT.match(line)
        if m:
            font = int(m.group(1))
            place = tuple(float(v) for v in m.groups()[1:])
            continue
        m = UTF16.match(line)
        if m and pages and place is not None:
            text = bytes.fromhex(m.group(1)).decode("utf-16-le", "replace")
            if font in capitals:
                text = "".join(c.upper() if "a" <= c <= "z" else c for c in text)
            pages[-1].append((text, place))
            place = None
    return pages


def page_chars(runs):
    """The counted characters of a page's runs, a run over an identical one
    counted once."""
    kept = collections.defaultdict(list)
    out = collections.Counter()
    for text, (size, x, y, _advance) in runs:
        near = abs(size) / 5
        placed = kept[(text, round(size, 2))]
        if any(abs(x - px) <= near and abs(y - py) <= near for px, py in placed):
            continue
        placed.append((x, y))
        out.update(chars(text))
    return out


# --- the workbook's side ---------------------------------------------------

def split_sections(fmt):
    sections, current, i = [], "", 0
    while i < len(fmt):
        c = fmt[i]
        if c == "\\" and i + 1 < len(fmt):
            current += fmt[i:i + 2]
            i += 2
            continue
        if c == '"':
            end = fmt.find('"', i + 1)
            end = len(fmt) if end < 0 else end
            current += fmt[i:end + 1]
            i = end + 1
            continue
        if c == ";":
            sections.append(current)
            current = ""
        else:
            current += c
        i += 1
    sections.append(current)
    return sections


def format_number(value, fmt):
    """The text Excel shows for a number in one of the formats the converter
    writes: digit placeholders, grouping, decimals, percent, literals,
    colour codes and padding."""
    if fmt in ("General", "", None):
        if float(value).is_integer() and abs(value) < 1e15:
            return str(int(value))
        return "%.10g" % value
    sections = split_sections(fmt)
    negative = value < 0
    if negative and len(sections) > 1:
        section, value, sign = sections[1], -value, ""
    elif value == 0 and len(sections) > 2:
        section, sign = sections[2], ""
    else:
        section, sign = sections[0], "-" if negative else ""
        value = abs(value)
    # Tokens: ("lit", text) or ("num", placeholder text).
    prefix, digits, suffix = "", "", ""
    i = 0
    where = "prefix"
    while i < len(section):
        c = section[i]
        literal = None
        if c == "[":
            end = section.find("]", i)
            i = len(section) if end < 0 else end + 1
            continue
        if c in "_*":
            i += 2
            continue
        if c == "\\" and i + 1 < len(section):
            literal = section[i + 1]
            i += 2
        elif c == '"':
            end = section.find('"', i + 1)
            end = len(section) if end < 0 else end
            literal = section[i + 1:end]
            i = end + 1
        elif c in "0#?.," and (where != "suffix" or c in "0#?"):
            if c == "," and where == "prefix":
                literal = c
            else:
                digits += c
                where = "digits"
            i += 1
        else:
            literal = c
            i += 1
        if literal is not None:
            if where == "prefix":
                prefix += literal
            else:
                suffix += literal
                where = "suffix"
    if "%" in prefix + suffix:
        value *= 100
    whole, _, fraction = digits.partition(".")
    decimals = sum(1 for c in fraction if c in "0#?")
    text = "%.*f" % (decimals, value)
    integer, _, frac = text.partition(".")
    if "," in whole:
        integer = "{:,}".format(int(integer))
    if integer == "0" and "0" not in whole:
        integer = ""
    # Optional decimals ('#') drop their trailing zeros.
    keep = sum(1 for c in fraction if c == "0")
    while len(frac) > keep and frac.endswith("0"):
        frac = frac[:-1]
    number = integer + ("." + frac if frac or "." in digits and keep else "")
    return sign + prefix + number + suffix


def workbook_chars(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        wb = openpyxl.load_workbook(path)
    out = collections.Counter()
    for ws in wb.worksheets:
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if v is None:
                    continue
                if isinstance(v, bool):
                    text = "TRUE" if v else "FALSE"
                elif isinstance(v, (int, float)):
                    text = format_number(v, c.number_format) if math.isfinite(v) else str(v)
                else:
                    text = str(v)
                out.update(chars(text))
    return out


# --- the check --------------------------------------------------------------

def attribute(pages, lost):
    """Where the lost characters stand, as far as a multiset tells: runs
    whose every character is among the lost ones first (a run lost whole),
    then the first runs holding the rest. [(page, run text, lost part)]."""
    left = collections.Counter(lost)
    found = {}
    for whole in (True, False):
        for number, runs in enumerate(pages, 1):
            for index, (text, _) in enumerate(runs):
                mine = collections.Counter(chars(text))
                if not mine or (number, index) in found:
                    continue
                if whole and mine - left:
                    continue
                taken = "".join(c for c in chars(text) if left[c] > 0 and not left.subtract({c: 1}))
                if taken:
                    found[(number, index)] = (number, text, taken)
    return [found[k] for k in sorted(found)]


# The steps a text goes through after the library delivers it.
COMPOSING = "reading and composing the page (not in the page's sheet)"
WRITING = "writing the sheet (in the page's sheet, not in the workbook)"
CONTINUING = "continuing the sheet of an earlier page (kept with --no-continue)"


def sheet_chars(sheet_tool, pdf, password, options, settings):
    """{page: Counter} of the characters of each page's sheet as composed
    before it is written."""
    with tempfile.TemporaryDirectory() as folder:
        args = [sheet_tool] + options + (["--settings", settings] if settings else []) + \
               (["--password-stdin"] if password is not None else []) + [pdf, os.path.join(folder, "out.xlsx")]
        result = run(args, password)
    if result.returncode != 0:
        raise RuntimeError("sheet_texts exit %d: %s" % (result.returncode, result.stderr.decode(errors="replace")))
    pages = {}
    page = None
    for line in result.stdout.decode("utf-8", errors="replace").splitlines():
        if line.startswith("page "):
            page = int(line.split()[1])
            pages[page] = collections.Counter()
        elif line.startswith("text ") and page is not None:
            pages[page].update(chars(bytes.fromhex(line[5:]).decode("utf-16-le", "replace")))
    return pages


def steps(losses, sheet_tool, pdf, password, settings):
    """Lines naming, for each lost run of each option set, the step that
    lost it."""
    out = []
    for options, (pages, lost) in losses.items():
        out.append("%s: %d characters lost" % (" ".join(options) or "default options", sum(lost.values())))
        # What the default options lose and --no-continue keeps was lost by
        # continuing a sheet.
        kept_apart = lost - losses.get(("--no-continue",), (None, collections.Counter()))[1] if not options \
            else collections.Counter()
        try:
            sheets = sheet_chars(sheet_tool, pdf, password, list(options), settings)
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            sheets = None
            out.append("  the page's sheets could not be shown: %s" % e)
        for number, text, taken in attribute(pages, lost):
            part = collections.Counter(taken)
            if not part - kept_apart:
                kept_apart -= part
                step = CONTINUING
            elif sheets is None:
                step = "unknown"
            elif not part - sheets.get(number, collections.Counter()):
                step = WRITING
            else:
                step = COMPOSING
            out.append("  page %d: lost %r of the run %r, in %s" % (number, taken, text, step))
    return out


def check(tool, digest_tool, sheet_tool, corpus, rel, password, settings=None):
    pdf = os.path.join(corpus, rel)
    try:
        pages = delivered_runs(digest_tool, pdf, password)
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        return rel, ["the library's runs could not be read: %s" % e]
    delivered = collections.Counter()
    for runs in pages:
        delivered.update(page_chars(runs))
    problems = []
    losses = {}
    with tempfile.TemporaryDirectory() as folder:
        for options in MODES:
            out = os.path.join(folder, "out.xlsx")
            args = [tool, "--quiet"] + options + (["--settings", settings] if settings else []) + \
                (["--password-stdin"] if password is not None else []) + [pdf, "-o", out]
            label = " ".join(options) or "default options"
            try:
                result = run(args, password)
            except subprocess.TimeoutExpired:
                problems.append("%s: no end within its CPU seconds" % label)
                continue
            if result.returncode != 0:
                problems.append("%s: conversion failed with exit %d: %s" %
                                (label, result.returncode, result.stderr.decode(errors="replace").strip()))
                continue
            lost = delivered - workbook_chars(out)
            os.remove(out)
            if lost:
                losses[tuple(options)] = (pages, lost)
    if losses:
        problems += steps(losses, sheet_tool, pdf, password, settings)
    return rel, problems


def whole_page_region(folder, width, height):
    """A settings file of one user table region over page 1 from its top
    left corner to width x height points, text flag set."""
    path = os.path.join(folder, "whole-page-region.bin")
    record = [3, 24, 1, 0, 0, width * 20, height * 20, 1]
    with open(path, "wb") as f:
        f.write(bytes(272) + b"".join(v.to_bytes(4, "little", signed=True) for v in record))
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("digest_tool")
    parser.add_argument("corpus")
    parser.add_argument("--sheet-texts", required=True, help="the sheet_texts tool")
    parser.add_argument("--samples", help="a folder whose PDFs are checked too")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--only", help="a MANIFEST path, to check one file")
    opts = parser.parse_args()
    # (path under the corpus, password, settings file)
    folder = tempfile.TemporaryDirectory()
    cases = [(rel, pw, None) for rel, pw in manifest_pdfs(opts.corpus)]
    if opts.samples:
        samples = sorted(f for f in os.listdir(opts.samples) if f.endswith(".pdf"))
        if not samples:
            print("no sample PDF in %s" % opts.samples, file=sys.stderr)
            return 1
        cases += [(os.path.relpath(os.path.join(opts.samples, f), opts.corpus), None, None) for f in samples]
    # A region over the whole page (US Letter), its text flag set.
    cases.append(("tables/camelot/twotables_2.pdf", None, whole_page_region(folder.name, 612, 792)))
    if opts.only:
        cases = [c for c in cases if c[0] == opts.only]
    if not cases:
        print("nothing to check", file=sys.stderr)
        return 1
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        futures = [pool.submit(check, opts.tool, opts.digest_tool, opts.sheet_texts, opts.corpus, rel, pw, settings)
                   for rel, pw, settings in cases]
        for future, (_, _, settings) in zip(futures, cases):
            rel, problems = future.result()
            if problems:
                failed += 1
                print("%s%s:" % (rel, " with a whole-page region" if settings else ""))
                for line in problems:
                    print("  " + line)
    print("%d of %d conversions lose text" % (failed, len(cases)))
    folder.cleanup()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
