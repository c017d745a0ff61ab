"""Converts every PDF under the corpus's robustness/ folder with tabulon (the
sanitizer build), as a user would: once without a password and once more
with each password MANIFEST.md gives for the file.

Every run must end within its CPU seconds (RLIMIT_CPU; wall-clock time is
bounded only as a hang guard, ten times larger, so that a loaded machine
does not fail it) and under the peak memory given, either writing the
workbook (exit 0), writing it with pages not read in full (exit 10, each
cause on a clean line "tabulon: FILE: pages ... not read in full: why"), or
with one clean line "tabulon: FILE: reason" on standard error; no sanitizer
or leak report; nothing left in the output's folder but the workbook. The files MANIFEST.md expects to open ("expect normal open",
"damaged but recoverable", the mutated table PDFs) must convert with their
password, except those of a kind tabulon says it does not read (revision 6
encryption, exit 9).

Usage: robustness_sweep.py TABULON CORPUS_DIR [--jobs N] [--cpu-seconds S]
                           [--max-rss-mb M]
Prints the count of runs per exit code per folder and the costliest runs
(CPU seconds, peak memory); exits 1 on any fault.
"""
import argparse
import collections
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import child_limits  # noqa: E402

SANITIZER = re.compile(r"AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|runtime error:")
ERROR_LINE = re.compile(r"^tabulon: .+: .+$")
# Exit codes a file expected to open may still answer: an encryption this
# reader does not know (revision 6).
UNSUPPORTED_ENCRYPTION = 9
# The workbook was written, but a bound or memory cut some pages short.
PAGES_CUT = 10
CUT_LINE = re.compile(r"^tabulon: .+: pages? [0-9][0-9, -]* (was|were) not read in full: .+$")
# Files the MANIFEST expects to open that this reader still refuses, with
# why; each must still end cleanly. A file that opens is taken off.
KNOWN_REFUSALS = {}
# Peak memory of one run, also in an address-sanitizer build (its shadow
# memory and quarantine included); 0 only measures it.
DEFAULT_MAX_RSS_MB = 512


def manifest_rows(corpus):
    """path -> (passwords, must_open) for the robustness rows of the MANIFEST."""
    rows = {}
    with open(os.path.join(corpus, "MANIFEST.md"), encoding="utf-8") as f:
        text = f.read()
    for line in text.splitlines():
        if not line.startswith("| robustness/"):
            continue
        cols = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cols) < 6 or not cols[0].endswith(".pdf"):
            continue
        passwords = re.findall(r"'([^']*)'", cols[4])
        outcome = cols[5]
        must_open = "expect normal open" in outcome or "damaged but recoverable" in outcome
        rows[cols[0]] = ([p for p in passwords if p], must_open)
    # The mutated table PDFs (their own section): they open and convert.
    for path in re.findall(r"`(robustness/mutated/[^`]+\.pdf)`", text):
        rows[path] = ([], True)
    return rows


def convert(tool, pdf, password, cpu_seconds):
    """One run in a folder of its own; answers (exit code or 'out of CPU' /
    'hang', faults, CPU seconds, peak memory in MB)."""
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.xlsx")
        args = [tool, "--quiet", pdf, "-o", out]
        stdin = subprocess.DEVNULL
        given = None
        if password is not None:
            args.insert(1, "--password-stdin")
            given = password.encode() + b"\n"
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0:" + env.get("ASAN_OPTIONS", "")
        try:
            run = child_limits.run(args, cpu_seconds=cpu_seconds, input=given, stdin=stdin, capture_output=True,
                                   env=env)
        except subprocess.TimeoutExpired:
            guard = cpu_seconds * child_limits.WALL_FACTOR
            return "hang", ["no end within %d s of wall time while under %d s of CPU" % (guard, cpu_seconds)], 0, 0
        if child_limits.out_of_cpu(run):
            return "out of CPU", ["no end within %d s of CPU" % cpu_seconds], run.cpu_seconds, run.max_rss_mb
        err = run.stderr.decode("utf-8", "replace")
        if SANITIZER.search(err):
            faults.append("sanitizer report: " + err.strip().splitlines()[0][:200])
        lines = err.splitlines()
        if run.returncode in (0, PAGES_CUT):
            if run.returncode == 0 and lines:
                faults.append("output on standard error: %r" % err[:200])
            if run.returncode == PAGES_CUT and (not lines or not all(CUT_LINE.match(line) for line in lines)):
                faults.append("cut pages not named cleanly: %r" % err[:300])
            left = sorted(os.listdir(folder))
            if left != ["out.xlsx"]:
                faults.append("folder holds %s" % left)
        else:
            if len(lines) != 1 or not ERROR_LINE.match(lines[0]):
                faults.append("not one clean error line: %r" % err[:300])
            if os.listdir(folder):
                faults.append("left behind: %s" % os.listdir(folder))
        return run.returncode, faults, run.cpu_seconds, run.max_rss_mb


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tool")
    parser.add_argument("corpus")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument("--cpu-seconds", type=int, default=30,
                        help="CPU seconds a run may spend (a sanitized run of the costliest file spends about 14)")
    parser.add_argument("--max-rss-mb", type=float, default=DEFAULT_MAX_RSS_MB,
                        help="peak memory a run may reach; 0: measured only")
    options = parser.parse_args()
    root = os.path.join(options.corpus, "robustness")
    if not os.path.isdir(root):
        print("no corpus at %s" % root)
        return 0 if not os.environ.get("CI") else 1
    rows = manifest_rows(options.corpus)
    runs = []
    for folder, _, files in sorted(os.walk(root)):
        for name in sorted(files):
            if not name.endswith(".pdf"):
                continue
            path = os.path.join(folder, name)
            key = os.path.relpath(path, options.corpus)
            passwords, must_open = rows.get(key, ([], False))
            runs.append((key, path, None, must_open and not passwords))
            for password in passwords:
                runs.append((key, path, password, must_open))

    counts = collections.defaultdict(collections.Counter)
    faults = []
    costs = []
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        futures = {pool.submit(convert, options.tool, path, password, options.cpu_seconds): (key, password, must)
                   for key, path, password, must in runs}
        for future in concurrent.futures.as_completed(futures):
            key, password, must = futures[future]
            code, found, cpu, rss = future.result()
            costs.append((cpu, rss, key))
            if options.max_rss_mb and rss > options.max_rss_mb:
                found = found + ["peak memory %.0f MB over %.0f MB" % (rss, options.max_rss_mb)]
            counts[os.path.dirname(key)][code] += 1
            label = "%s (%s)" % (key, "no password" if password is None else "password given")
            if must and code not in (0, PAGES_CUT, UNSUPPORTED_ENCRYPTION) and key not in KNOWN_REFUSALS:
                found = found + ["expected to open, exit %s" % code]
            if key in KNOWN_REFUSALS and code in (0, PAGES_CUT):
                found = found + ["opens now: take it off KNOWN_REFUSALS"]
            for fault in found:
                faults.append("%s: %s" % (label, fault))

    codes = sorted({c for counter in counts.values() for c in counter}, key=str)
    print("%-34s %s" % ("folder", " ".join("%8s" % ("exit %s" % c) for c in codes)))
    for folder in sorted(counts):
        print("%-34s %s" % (folder, " ".join("%8d" % counts[folder][c] for c in codes)))
    print("%d runs of %d files" % (len(runs), len({r[0] for r in runs})))
    for title, order in (("most CPU", lambda c: c[0]), ("most memory", lambda c: c[1])):
        print("%s: CPU seconds, peak memory" % title)
        for cpu, rss, key in sorted(costs, key=order, reverse=True)[:3]:
            print("  %7.2f s %7.0f MB  %s" % (cpu, rss, key))
    for fault in sorted(faults):
        print("FAULT " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
