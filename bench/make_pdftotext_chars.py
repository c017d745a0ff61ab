#!/usr/bin/python3
"""Writes bench/data/pdftotext_chars.json: for every page of the corpus's
table PDFs, the characters `pdftotext` finds there (NFKC, white space
left out) with their counts. The file is the reference text_coverage.py
measures against; run this only to remake it (needs pdftotext).

usage: make_pdftotext_chars.py [--corpus DIR]
"""
import argparse
import collections
import json
import os
import subprocess
import unicodedata

import digest_corpus

HERE = os.path.dirname(os.path.abspath(__file__))


def page_texts(path, password):
    args = ["pdftotext", "-enc", "UTF-8"]
    if password is not None:
        args += ["-upw", password]
    out = subprocess.run(args + [path, "-"], capture_output=True, check=False).stdout.decode("utf-8", "replace")
    pages = out.split("\f")
    if pages and pages[-1].strip() == "":
        pages.pop()
    return pages


def char_counts(text):
    text = unicodedata.normalize("NFKC", text)
    return dict(sorted(collections.Counter(c for c in text if not c.isspace()).items()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", default=digest_corpus.DEFAULT_CORPUS)
    args = parser.parse_args()
    passwords = digest_corpus.manifest_passwords(args.corpus)
    result = {}
    for rel in digest_corpus.corpus_pdfs(args.corpus):
        if not rel.startswith("tables/"):
            continue
        pages = page_texts(os.path.join(args.corpus, rel), passwords.get(rel))
        result[rel] = [char_counts(p) for p in pages]
    with open(os.path.join(HERE, "data", "pdftotext_chars.json"), "w", encoding="utf-8") as f:
        json.dump(result, f, ensure_ascii=False, indent=0, sort_keys=True)
        f.write("\n")


if __name__ == "__main__":
    main()
