#!/usr/bin/python3
"""tabulon as shipped against `pdftotext -layout`, one process per PDF each.

Corpus run: every table PDF of the corpus, tabulon and pdftotext
interleaved file by file, which goes first alternating from round to round,
ROUNDS rounds; per round the ratios of the summed wall and CPU times, and
their medians; the peak resident memory of every conversion (wait4).

Long-document run: tests/corpus/tables/tabula-java/schools.pdf repeated
to 100, 500 and 2,000 pages (qpdf, when installed) and a generated ruled grid
of 60 x 12 numbers a page at the same sizes, each converted with the default
options and with --no-continue: CPU per page and peak memory beside
pdftotext on the same file, medians of LONG_ROUNDS rounds. A page of 40,000
cells (1,000 x 40) is converted too.

Per-file run (--per-file): every PDF of the corpus (tables and
robustness; or the --only paths), each file's CPU against pdftotext's,
interleaved as above, medians of ROUNDS rounds; with --instructions also
both programs' instruction counts under callgrind (exact, one run each).
Lists the files whose ratio passes THRESHOLD in either figure, and the
summed instructions of the table PDFs.

Usage: convert_bench.py TABULON [--rounds N] [--long-rounds N] [--no-corpus] [--no-long]
       convert_bench.py TABULON --per-file [--instructions] [--threshold X] [--jobs N] [--only REL ...]
"""
import argparse
import concurrent.futures
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from corpus_tables import CORPUS, PASSWORDS, table_pdfs
from digest_corpus import corpus_pdfs, manifest_passwords
import ruled_grid_pdf

PDFTOTEXT = "/usr/bin/pdftotext"
MIB = 1024.0


GNU_TIME = "/usr/bin/time"


def run_measured(argv, stdin_text=None):
    """Runs argv (no shell); answers (exit status, wall s, CPU s, peak KiB).

    A child forked from this process starts with its peak resident size
    (the interpreter's, some 30 MiB), so the peak comes from GNU time,
    whose own small process forks the program, when it is installed.
    """
    read_end = None
    if stdin_text is not None:
        read_end, write_end = os.pipe()
        os.write(write_end, stdin_text.encode())
        os.close(write_end)
    peak_file = None
    if os.access(GNU_TIME, os.X_OK):
        fd, peak_file = tempfile.mkstemp(suffix=".peak")
        os.close(fd)
        argv = [GNU_TIME, "-f", "%M", "-o", peak_file] + argv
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
    peak = usage.ru_maxrss
    if peak_file is not None:
        try:
            with open(peak_file) as f:
                peak = int(f.read().split()[-1])
        except (OSError, ValueError, IndexError):
            pass
        os.unlink(peak_file)
    return os.waitstatus_to_exitcode(status), elapsed, usage.ru_utime + usage.ru_stime, peak


def tool_argv(tool, path, out, options=(), password=None):
    return [tool, "--quiet"] + list(options) + (["--password-stdin"] if password else []) + [path, "-o", out]


def text_argv(path, out, password=None):
    return [PDFTOTEXT, "-layout"] + (["-upw", password] if password else []) + [path, out]


def pair(tool, path, work, first_tool, options=(), password=None):
    """One conversion and one pdftotext run, in the order asked."""
    stdin = password + "\n" if password else None
    runs = [("tool", tool_argv(tool, path, os.path.join(work, "out.xlsx"), options, password), stdin),
            ("text", text_argv(path, os.path.join(work, "out.txt"), password), None)]
    if not first_tool:
        runs.reverse()
    return {name: run_measured(argv, data) for name, argv, data in runs}


def corpus_run(tool, rounds):
    files = table_pdfs()
    wall, cpu = [], []
    peaks = {}
    failures = set()
    with tempfile.TemporaryDirectory() as work:
        for r in range(rounds):
            totals = {"tool": [0.0, 0.0], "text": [0.0, 0.0]}
            for i, rel in enumerate(files):
                path = os.path.join(CORPUS, rel)
                result = pair(tool, path, work, (i + r) % 2 == 0, password=PASSWORDS.get(rel))
                if result["tool"][0] != 0:
                    failures.add("%s (exit %d)" % (rel, result["tool"][0]))
                for name in totals:
                    totals[name][0] += result[name][1]
                    totals[name][1] += result[name][2]
                peaks[rel] = max(peaks.get(rel, 0), result["tool"][3])
            wall.append(totals["tool"][0] / totals["text"][0])
            cpu.append(totals["tool"][1] / totals["text"][1])
            print("round %d: wall %.3f s / %.3f s = %.3f, CPU %.3f s / %.3f s = %.3f" % (
                r + 1, totals["tool"][0], totals["text"][0], wall[-1], totals["tool"][1], totals["text"][1], cpu[-1]))
    print("corpus (%d PDFs): median ratio tabulon / pdftotext -layout: wall %.3f, CPU %.3f (goal <= 1.0)" % (
        len(files), statistics.median(wall), statistics.median(cpu)))
    worst = max(peaks, key=peaks.get)
    print("largest peak memory: %.1f MiB (%s; goal < 64 MiB)" % (peaks[worst] / MIB, worst))
    for f in sorted(failures):
        print("failed: " + f)
    return not failures


def long_documents(folder):
    """(name, path, pages) of the long documents, made in folder."""
    docs = []
    schools = os.path.join(CORPUS, "tables", "tabula-java", "schools.pdf")
    qpdf = shutil.which("qpdf")
    for n in (100, 500, 2000):
        # schools.pdf has 5 pages: repeated to n pages.
        if qpdf and os.path.exists(schools):
            path = os.path.join(folder, "schools-%d.pdf" % n)
            subprocess.run([qpdf, "--empty", "--pages"] + [schools] * (n // 5) + ["--", path], check=True)
            docs.append(("schools %dp" % n, path, n))
        path = os.path.join(folder, "grid-%d.pdf" % n)
        ruled_grid_pdf.write_pdf(path, n, 60, 12, 612.0, 792.0)
        docs.append(("grid 60x12 x%d" % n, path, n))
    path = os.path.join(folder, "cells-40000.pdf")
    ruled_grid_pdf.write_pdf(path, 1, 1000, 40, 1200.0, 20000.0)
    docs.append(("one page 1000x40", path, 1))
    if not qpdf:
        print("(qpdf not installed: the repeated schools.pdf is left out)")
    return docs


def long_run(tool, rounds):
    ok = True
    with tempfile.TemporaryDirectory() as work:
        docs = long_documents(work)
        print("%-18s %-13s %6s %11s %9s %11s %9s %8s %8s" % (
            "document", "options", "pages", "CPU ms/pg", "peak MiB", "txt ms/pg", "txt MiB", "wall x", "CPU x"))
        for name, path, pages in docs:
            for options in ([], ["--no-continue"]):
                samples = []
                for r in range(rounds):
                    samples.append(pair(tool, path, work, r % 2 == 0, options))
                if any(s["tool"][0] != 0 for s in samples):
                    print("failed: %s %s" % (name, " ".join(options)))
                    ok = False
                    continue
                med = {k: [statistics.median(s[k][i] for s in samples) for i in (1, 2, 3)] for k in ("tool", "text")}
                print("%-18s %-13s %6d %11.2f %9.1f %11.2f %9.1f %8.3f %8.3f" % (
                    name, " ".join(options) or "default", pages, med["tool"][1] * 1000 / pages, med["tool"][2] / MIB,
                    med["text"][1] * 1000 / pages, med["text"][2] / MIB, med["tool"][0] / med["text"][0],
                    med["tool"][1] / med["text"][1]))
                sys.stdout.flush()
    return ok


VALGRIND = "/usr/bin/valgrind"


def instructions(argv, stdin_text=None):
    """The instructions argv runs (callgrind's total, children not traced)."""
    fd, out = tempfile.mkstemp(suffix=".callgrind")
    os.close(fd)
    try:
        subprocess.run([VALGRIND, "--tool=callgrind", "--callgrind-out-file=" + out] + argv,
                       input=stdin_text, text=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=3600)
        with open(out) as f:
            for line in f:
                m = re.match(r"(?:summary|totals): (\d+)", line)
                if m:
                    return int(m.group(1))
    finally:
        os.unlink(out)
    return 0


def file_figures(tool, rel, rounds, counted):
    """(rel, tool exit, CPU ratio, tool CPU s, text CPU s, tool instructions, text instructions)."""
    path = os.path.join(CORPUS, rel)
    password = manifest_passwords(CORPUS).get(rel)
    stdin = password + "\n" if password else None
    with tempfile.TemporaryDirectory() as work:
        samples = [pair(tool, path, work, r % 2 == 0, password=password) for r in range(rounds)]
        tool_cpu = statistics.median(s["tool"][2] for s in samples)
        text_cpu = statistics.median(s["text"][2] for s in samples)
        ins = (0, 0)
        if counted:
            ins = (instructions(tool_argv(tool, path, os.path.join(work, "i.xlsx"), (), password), stdin),
                   instructions(text_argv(path, os.path.join(work, "i.txt"), password)))
    return (rel, samples[0]["tool"][0], tool_cpu / text_cpu if text_cpu > 0 else float("inf"), tool_cpu, text_cpu,
            ins[0], ins[1])


def per_file_run(tool, rounds, counted, threshold, jobs, only):
    files = only or corpus_pdfs(CORPUS)
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        rows = list(pool.map(lambda rel: file_figures(tool, rel, rounds, counted), files))
    print("%-70s %4s %9s %9s %7s %11s %11s %7s" % ("file", "exit", "CPU ms", "txt ms", "CPU x", "M instr", "txt M",
                                                    "instr x"))
    over = []
    table_ins = [0, 0]
    for rel, code, ratio, tool_cpu, text_cpu, ins, text_ins in rows:
        ins_ratio = ins / text_ins if text_ins > 0 else 0.0
        print("%-70s %4d %9.1f %9.1f %7.2f %11.1f %11.1f %7.2f" % (rel, code, tool_cpu * 1000, text_cpu * 1000, ratio,
                                                                     ins / 1e6, text_ins / 1e6, ins_ratio))
        if ratio > threshold or ins_ratio > threshold:
            over.append((rel, ratio, ins_ratio))
        if rel.startswith("tables/"):
            table_ins[0] += ins
            table_ins[1] += text_ins
    if counted and table_ins[1] > 0:
        print("table PDFs: %.1f M instructions against %.1f M for pdftotext: %.3f" % (
            table_ins[0] / 1e6, table_ins[1] / 1e6, table_ins[0] / table_ins[1]))
    print("files above %.2f in either figure: %d" % (threshold, len(over)))
    for rel, ratio, ins_ratio in over:
        print("  %s: CPU %.2f, instructions %.2f" % (rel, ratio, ins_ratio))
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--long-rounds", type=int, default=3)
    parser.add_argument("--no-corpus", action="store_true")
    parser.add_argument("--no-long", action="store_true")
    parser.add_argument("--per-file", action="store_true")
    parser.add_argument("--instructions", action="store_true")
    parser.add_argument("--threshold", type=float, default=1.5)
    parser.add_argument("--jobs", type=int, default=1)
    parser.add_argument("--only", nargs="*", default=[])
    args = parser.parse_args()
    tool = os.path.abspath(args.tool)
    if args.per_file:
        sys.exit(0 if per_file_run(tool, args.rounds, args.instructions, args.threshold, args.jobs, args.only) else 1)
    ok = True
    if not args.no_corpus:
        ok = corpus_run(tool, args.rounds) and ok
    if not args.no_long:
        ok = long_run(tool, args.long_rounds) and ok
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
