#!/usr/bin/python3
"""Converts every PDF of the corpus's tables/ folder with a build's tabulon.

usage: convert_tables.py BUILD_DIR OUT_DIR [--jobs N] [--corpus DIR] [--option OPT ...]

Default options (each --option adds one, e.g. --option=--no-continue); a PDF with a password in the MANIFEST gets it through
--password-stdin. Writes OUT_DIR/<path under tables/ with .xlsx> and
OUT_DIR/exit_codes.tsv (the exit of each conversion, `timeout` after 120 s).
Compare two such folders with compare_workbooks.py.
"""
import argparse
import functools
import os
import subprocess
import sys

from digest_corpus import DEFAULT_CORPUS, run_all

TIME_LIMIT = 120


def convert_one(tool, corpus, out_dir, rel, password, options=()):
    target = os.path.join(out_dir, os.path.splitext(os.path.relpath(rel, "tables"))[0] + ".xlsx")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    args = [tool, "--quiet"] + list(options) + (["--password-stdin"] if password is not None else [])
    args += [os.path.join(corpus, rel), "-o", target]
    stdin = (password + "\n").encode("utf-8") if password is not None else b""
    try:
        run = subprocess.run(args, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                             timeout=TIME_LIMIT)
        return rel, str(run.returncode) if run.returncode >= 0 else "signal %d" % -run.returncode
    except subprocess.TimeoutExpired:
        return rel, "timeout"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--corpus", default=DEFAULT_CORPUS)
    parser.add_argument("--option", action="append", default=[], help="passed to tabulon")
    opts = parser.parse_args()
    tool = os.path.join(opts.build_dir, "tools", "tabulon")
    if not os.access(tool, os.X_OK):
        sys.exit("no tabulon at %s" % tool)
    pdfs = []
    for root, _dirs, files in os.walk(os.path.join(opts.corpus, "tables")):
        pdfs += [os.path.relpath(os.path.join(root, n), opts.corpus) for n in files if n.lower().endswith(".pdf")]
    run_all(sorted(pdfs), functools.partial(convert_one, options=opts.option), tool, opts, "converted")


if __name__ == "__main__":
    main()
