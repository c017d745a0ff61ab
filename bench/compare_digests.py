#!/usr/bin/python3
"""Compares two folders of digests made by digest_corpus.py.

usage: compare_digests.py DIR_A DIR_B [--lines N]

Lists the files that are identical, different, or in one folder only; for
each different file shows the first differing lines (N of each side, 5 by
default) with the line number and the page and item they belong to.
Exit status 0 when every digest is identical, 1 otherwise.
"""
import argparse
import os
import sys


def digests(root):
    found = set()
    for base, _dirs, files in os.walk(root):
        for name in files:
            if name.endswith(".digest"):
                found.add(os.path.relpath(os.path.join(base, name), root))
    return found


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace").splitlines()


def where(lines, index):
    """The nearest page and item headers above a line."""
    page = item = None
    for line in reversed(lines[:index + 1]):
        if item is None and line.startswith(" item "):
            item = line.strip()
        if line.startswith("page "):
            page = line.split(" paperinfo")[0]
            break
    return ", ".join(x for x in (page, item) if x) or "document"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("dir_a")
    parser.add_argument("dir_b")
    parser.add_argument("--lines", type=int, default=5)
    opts = parser.parse_args()
    a, b = digests(opts.dir_a), digests(opts.dir_b)
    same, different = [], []
    for rel in sorted(a & b):
        la = read_lines(os.path.join(opts.dir_a, rel))
        lb = read_lines(os.path.join(opts.dir_b, rel))
        if la == lb:
            same.append(rel)
            continue
        first = next((i for i in range(min(len(la), len(lb))) if la[i] != lb[i]), min(len(la), len(lb)))
        different.append((rel, first, la, lb))
    for rel in same:
        print("identical  %s" % rel[:-len(".digest")])
    for rel, first, la, lb in different:
        print("DIFFERENT  %s  (line %d, %s; %d vs %d lines)" % (rel[:-len(".digest")], first + 1,
                                                               where(la, first), len(la), len(lb)))
        for line in la[first:first + opts.lines]:
            print("    A| %s" % line[:300])
        for line in lb[first:first + opts.lines]:
            print("    B| %s" % line[:300])
    for rel in sorted(a - b):
        print("ONLY IN A  %s" % rel[:-len(".digest")])
    for rel in sorted(b - a):
        print("ONLY IN B  %s" % rel[:-len(".digest")])
    print("total: %d identical, %d different, %d only in A, %d only in B" %
          (len(same), len(different), len(a - b), len(b - a)))
    sys.exit(0 if not different and a == b else 1)


if __name__ == "__main__":
    main()
