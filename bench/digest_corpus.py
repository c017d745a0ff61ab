#!/usr/bin/python3
"""Digests every PDF of the test corpus with a build's pdf_digest.

usage: digest_corpus.py BUILD_DIR OUT_DIR [--jobs N] [--corpus DIR]

Writes OUT_DIR/<path in the corpus>.digest for each PDF: the tool's output,
then a last line `exit=<code>` (or `exit=timeout` after 20 s, `exit=signal N`).
OUT_DIR/exit_codes.tsv lists every file's exit. Passwords come from the
MANIFEST's password column and reach the tool on standard input.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def default_corpus():
    """TABULON_CORPUS_DIR, else the repository's tests/corpus."""
    if os.environ.get("TABULON_CORPUS_DIR"):
        return os.environ["TABULON_CORPUS_DIR"]
    return os.path.normpath(os.path.join(HERE, "..", "tests", "corpus"))


DEFAULT_CORPUS = default_corpus()
TIME_LIMIT = 20


def password_of(column):
    """The password that opens the file, from a MANIFEST password column; None when none is needed."""
    column = column.strip()
    if column in ("", "-"):
        return None
    user = re.search(r"user '([^']*)'", column)
    owner = re.search(r"owner '([^']*)'", column)
    if user is None and owner is None:
        # The unquoted form: "userpass (owner: ownerpass)".
        return column.split()[0]
    if user is not None and user.group(1):
        word = user.group(1)
        # "... repeated, cut to 127 bytes"
        cut = re.search(r"repeated, cut to (\d+) bytes", column)
        if cut:
            size = int(cut.group(1))
            word = (word * (size // len(word) + 1)).encode("utf-8")[:size].decode("utf-8", "ignore")
        return word
    if owner is not None and owner.group(1) and user is None:
        return owner.group(1)
    return None


def manifest_passwords(corpus):
    out = {}
    with open(os.path.join(corpus, "MANIFEST.md"), encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.split("|")]
            if len(cells) < 7 or not cells[1].endswith(".pdf"):
                continue
            password = password_of(cells[5])
            if password is not None:
                out[cells[1]] = password
    return out


def corpus_pdfs(corpus):
    found = []
    for root, _dirs, files in os.walk(corpus):
        for name in files:
            if name.lower().endswith(".pdf"):
                found.append(os.path.relpath(os.path.join(root, name), corpus))
    return sorted(found)


def digest_one(tool, corpus, out_dir, rel, password):
    target = os.path.join(out_dir, rel + ".digest")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    args = [tool]
    if password is not None:
        args.append("--password-stdin")
    args.append(os.path.join(corpus, rel))
    stdin = (password + "\n").encode("utf-8") if password is not None else b""
    try:
        run = subprocess.run(args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             timeout=TIME_LIMIT)
        output = run.stdout
        code = str(run.returncode) if run.returncode >= 0 else "signal %d" % -run.returncode
    except subprocess.TimeoutExpired as e:
        output = e.stdout or b""
        code = "timeout"
    with open(target, "wb") as f:
        f.write(output)
        if output and not output.endswith(b"\n"):
            f.write(b"\n")
        f.write(("exit=%s\n" % code).encode())
    return rel, code


def run_all(pdfs, one, tool, opts, verb):
    """Runs one(tool, corpus, out_dir, rel, password) for every PDF on opts.jobs threads, writes
    OUT_DIR/exit_codes.tsv and prints a summary with every nonzero exit."""
    passwords = manifest_passwords(opts.corpus)
    os.makedirs(opts.out_dir, exist_ok=True)
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        jobs = [pool.submit(one, tool, opts.corpus, opts.out_dir, rel, passwords.get(rel)) for rel in pdfs]
        for job in concurrent.futures.as_completed(jobs):
            rel, code = job.result()
            results[rel] = code
    with open(os.path.join(opts.out_dir, "exit_codes.tsv"), "w") as f:
        for rel in pdfs:
            f.write("%s\t%s\n" % (rel, results[rel]))
    bad = [rel for rel in pdfs if results[rel] != "0"]
    print("%d PDFs %s into %s; %d with a nonzero exit" % (len(pdfs), verb, opts.out_dir, len(bad)))
    for rel in bad:
        print("  %s: exit %s" % (rel, results[rel]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build_dir")
    parser.add_argument("out_dir")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--corpus", default=DEFAULT_CORPUS)
    opts = parser.parse_args()
    tool = os.path.join(opts.build_dir, "bench", "pdf_digest")
    if not os.access(tool, os.X_OK):
        sys.exit("no pdf_digest at %s (build the pdf_digest target)" % tool)
    run_all(corpus_pdfs(opts.corpus), digest_one, tool, opts, "digested")


if __name__ == "__main__":
    main()
