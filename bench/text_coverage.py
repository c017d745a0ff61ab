#!/usr/bin/python3
"""Text coverage against pdftotext over the corpus's table PDFs.

usage: text_coverage.py DIGEST_DIR [--worst N]

DIGEST_DIR holds the digests digest_corpus.py made (tables/<source>/<name>.pdf.digest).
For every page, the delivered text runs' characters (NFKC, white space,
controls and format marks left out) are taken as a multiset; the figure is the share of pdftotext's
characters (bench/data/pdftotext_chars.json, made by make_pdftotext_chars.py)
that the page's delivered text holds, over all pages and per source folder.
"""
import argparse
import collections
import json
import os
import re
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))


def counted(c):
    """A visible character: white space, controls and invisible format marks
    (pdftotext writes bidi embeddings, U+202A-U+202C, around RTL text) are
    left out on both sides."""
    return not c.isspace() and unicodedata.category(c) not in ("Cc", "Cf")


def delivered_pages(path):
    """[Counter] per page of a digest; the runs' text is UTF-16 little-endian in hex."""
    pages = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            if re.match(r"page \d+ ", line):
                pages.append(collections.Counter())
            m = re.match(r"\s+utf16=([0-9a-f]*)$", line)
            if m and pages:
                text = bytes.fromhex(m.group(1)).decode("utf-16-le", "replace")
                text = unicodedata.normalize("NFKC", text)
                pages[-1].update(c for c in text if counted(c))
    return pages


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("digests")
    parser.add_argument("--worst", type=int, default=10)
    args = parser.parse_args()
    with open(os.path.join(HERE, "data", "pdftotext_chars.json"), encoding="utf-8") as f:
        reference = json.load(f)
    found_by = collections.Counter()
    total_by = collections.Counter()
    per_file = []
    missing_chars = collections.Counter()
    for rel, ref_pages in sorted(reference.items()):
        digest = os.path.join(args.digests, rel + ".digest")
        ours = delivered_pages(digest) if os.path.exists(digest) else []
        found = total = 0
        for i, want in enumerate(ref_pages):
            have = ours[i] if i < len(ours) else collections.Counter()
            for ch, n in want.items():
                if not counted(ch):
                    continue
                got = min(n, have.get(ch, 0))
                found += got
                total += n
                if got < n:
                    missing_chars[ch] += n - got
        folder = rel.split("/")[1]
        found_by[folder] += found
        total_by[folder] += total
        per_file.append((found / total if total else 1.0, rel, total - found))
    for folder in sorted(total_by):
        print("%-12s %8d / %8d  %.4f %%" % (folder, found_by[folder], total_by[folder],
                                          100.0 * found_by[folder] / max(1, total_by[folder])))
    found, total = sum(found_by.values()), sum(total_by.values())
    print("%-12s %8d / %8d  %.4f %%" % ("all", found, total, 100.0 * found / max(1, total)))
    print("worst files:")
    for share, rel, missed in sorted(per_file)[: args.worst]:
        print("  %.4f %%  %6d missing  %s" % (100.0 * share, missed, rel))
    print("most missed characters:", " ".join("%r:%d" % kv for kv in missing_chars.most_common(20)))


if __name__ == "__main__":
    main()
