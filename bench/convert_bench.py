#!/usr/bin/python3
"""Converts every table PDF of the corpus with tabulon, and runs
`pdftotext -layout` over the same files, one process per file each; prints
pages per second for both, the ratio of the total times and every
conversion's peak resident memory (from wait4).

Usage: convert_bench.py TABULON
"""
import os
import resource
import subprocess
import sys
import tempfile
import time

from corpus_tables import CORPUS, PASSWORDS, table_pdfs


def run_measured(argv, stdin_text=None):
    """Runs argv (no shell); answers (exit status, seconds, peak KiB)."""
    read_end = None
    if stdin_text is not None:
        read_end, write_end = os.pipe()
        os.write(write_end, stdin_text.encode())
        os.close(write_end)
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            if read_end is not None:
                os.dup2(read_end, 0)
            devnull = os.open(os.devnull, os.O_WRONLY)
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            os.execv(argv[0], argv)
        finally:
            os._exit(127)
    if read_end is not None:
        os.close(read_end)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.monotonic() - start
    return os.waitstatus_to_exitcode(status), elapsed, usage.ru_maxrss


def page_count(path, password):
    argv = ["/usr/bin/pdfinfo"] + (["-upw", password] if password else []) + [path]
    out = subprocess.run(argv, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def main():
    tool = os.path.abspath(sys.argv[1])
    pdftotext = "/usr/bin/pdftotext"
    total_pages = 0
    tool_time = 0.0
    text_time = 0.0
    worst = 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        print("%-48s %5s %9s %9s %9s" % ("file", "pages", "tabulon s", "pdftotxt s", "peak MiB"))
        for rel in table_pdfs():
            path = os.path.join(CORPUS, rel)
            password = PASSWORDS.get(rel)
            pages = page_count(path, password)
            out = os.path.join(work, "out.xlsx")
            argv = [tool, "--quiet"] + (["--password-stdin"] if password else []) + [path, "-o", out]
            code, seconds, peak = run_measured(argv, password + "\n" if password else None)
            if code != 0:
                failures.append("%s (exit %d)" % (rel, code))
            text_argv = [pdftotext, "-layout"] + (["-upw", password] if password else []) + [path, os.path.join(work, "out.txt")]
            _, text_seconds, _ = run_measured(text_argv)
            total_pages += pages
            tool_time += seconds
            text_time += text_seconds
            worst = max(worst, peak)
            print("%-48s %5d %9.3f %9.3f %9.1f" % (rel, pages, seconds, text_seconds, peak / 1024.0))
    print()
    print("pages: %d" % total_pages)
    print("tabulon: %.3f s, %.1f pages/s" % (tool_time, total_pages / tool_time if tool_time else 0))
    print("pdftotext -layout: %.3f s, %.1f pages/s" % (text_time, total_pages / text_time if text_time else 0))
    print("ratio tabulon / pdftotext: %.2f (goal <= 1.0)" % (tool_time / text_time if text_time else 0))
    print("largest peak memory: %.1f MiB (goal < 64 MiB)" % (worst / 1024.0))
    for f in failures:
        print("failed: " + f)


if __name__ == "__main__":
    main()
