#!/usr/bin/python3
"""Compares two folders of .xlsx workbooks.

usage: compare_workbooks.py DIR_A DIR_B [--details N]

For each workbook (same relative path in both folders):
  parts: the zip's xl/ parts byte for byte (docProps/, which holds the
         creation time, is left out);
  cells: with openpyxl, the sheet names, the merged ranges and every cell's
         value and number format.
Prints one summary line per workbook, up to N (default 5) differences of
each kind, and a total. Exit status 0 when every workbook is equal in both.
"""
import argparse
import os
import sys
import zipfile

import openpyxl


def workbooks(root):
    found = set()
    for base, _dirs, files in os.walk(root):
        for name in files:
            if name.endswith(".xlsx"):
                found.add(os.path.relpath(os.path.join(base, name), root))
    return found


def xl_parts(path):
    with zipfile.ZipFile(path) as z:
        return {name: z.read(name) for name in z.namelist() if name.startswith("xl/")}


def compare_parts(path_a, path_b):
    a, b = xl_parts(path_a), xl_parts(path_b)
    notes = []
    for name in sorted(set(a) | set(b)):
        if name not in b:
            notes.append("part %s only in A" % name)
        elif name not in a:
            notes.append("part %s only in B" % name)
        elif a[name] != b[name]:
            notes.append("part %s differs (%d vs %d bytes)" % (name, len(a[name]), len(b[name])))
    return notes


def sheet_cells(sheet):
    cells = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None and cell.number_format == "General":
                continue
            cells[cell.coordinate] = (cell.value, cell.number_format)
    return cells


def compare_cells(path_a, path_b):
    wa = openpyxl.load_workbook(path_a)
    wb = openpyxl.load_workbook(path_b)
    notes = []
    if wa.sheetnames != wb.sheetnames:
        notes.append("sheet names %r vs %r" % (wa.sheetnames, wb.sheetnames))
    for name in wa.sheetnames:
        if name not in wb.sheetnames:
            continue
        sa, sb = wa[name], wb[name]
        ma = sorted(str(r) for r in sa.merged_cells.ranges)
        mb = sorted(str(r) for r in sb.merged_cells.ranges)
        if ma != mb:
            notes.append("%s: merged ranges %s vs %s" % (name, sorted(set(ma) - set(mb)), sorted(set(mb) - set(ma))))
        ca, cb = sheet_cells(sa), sheet_cells(sb)
        for ref in sorted(set(ca) | set(cb), key=lambda r: (len(r), r)):
            va, vb = ca.get(ref, (None, "General")), cb.get(ref, (None, "General"))
            if va != vb:
                notes.append("%s!%s: %r vs %r" % (name, ref, va, vb))
    return notes


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir_a")
    parser.add_argument("dir_b")
    parser.add_argument("--details", type=int, default=5)
    opts = parser.parse_args()
    a, b = workbooks(opts.dir_a), workbooks(opts.dir_b)
    counts = {"equal": 0, "parts differ": 0, "cells differ": 0, "unreadable": 0}
    for rel in sorted(a & b):
        pa, pb = os.path.join(opts.dir_a, rel), os.path.join(opts.dir_b, rel)
        try:
            parts = compare_parts(pa, pb)
            cells = compare_cells(pa, pb)
        except Exception as e:  # a damaged workbook is a difference, not a stop
            counts["unreadable"] += 1
            print("UNREADABLE %s: %s" % (rel, e))
            continue
        if not parts and not cells:
            counts["equal"] += 1
            print("equal      %s" % rel)
            continue
        counts["parts differ"] += 1 if parts else 0
        counts["cells differ"] += 1 if cells else 0
        print("DIFFERENT  %s: %d part(s) differ, %d cell difference(s)" % (rel, len(parts), len(cells)))
        for note in parts[:opts.details] + cells[:opts.details]:
            print("    %s" % note[:300])
    for rel in sorted(a - b):
        print("ONLY IN A  %s" % rel)
    for rel in sorted(b - a):
        print("ONLY IN B  %s" % rel)
    print("total: %d workbooks compared: %d equal, %d with xl/ parts differing, %d with cells differing, "
          "%d unreadable; %d only in A, %d only in B" %
          (len(a & b), counts["equal"], counts["parts differ"], counts["cells differ"], counts["unreadable"],
           len(a - b), len(b - a)))
    ok = counts["equal"] == len(a & b) and a == b
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
