"""Runs tabulon on missing, protected, unreadable and sample inputs, and on
a terminal (a pseudo-terminal): the password prompt, the progress bar and
the clean-up after SIGINT and SIGTERM.

Usage: tabulon_test.py TABULON CORPUS_DIR SAMPLES_DIR. Every failing case
checks the exit code, a one-line message and that no output or temporary
file is left.
"""
import os
import pty
import re
import resource
import select
import signal
import stat
import sys
import tempfile
import termios
import time
import unittest
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import child_limits  # noqa: E402
import pdf_file  # noqa: E402
import prerequisite  # noqa: E402

TOOL, CORPUS, SAMPLES = sys.argv[1:4]
PROTECTED = os.path.join(CORPUS, "tables", "camelot", "health_protected.pdf")
# The MANIFEST: "peers cannot read it: expect a clean error result".
UNREADABLE = os.path.join(CORPUS, "robustness", "damaged", "poppler-85140-0.pdf")
SAMPLE = os.path.join(SAMPLES, "ruled-table.pdf")


def run(args, stdin=None, env=None, preexec_fn=None):
    return child_limits.run([TOOL] + args, input=stdin, capture_output=True, text=True, env=env,
                            preexec_fn=preexec_fn)


# What a process may allocate when a test makes memory run out: far above
# what converting a small page needs, far below a page of 200 MiB.
MEMORY_LIMIT_MB = 128


def run_with_memory_limit(args):
    """tabulon with its memory limited to MEMORY_LIMIT_MB: a larger request
    fails as on a full machine. A sanitizer's runtime reserves far more
    address space than any such limit, so under one its allocator is told
    to fail larger blocks instead (and to answer null, not end the run)."""
    with open(TOOL, "rb") as f:
        sanitized = any(name in f.read() for name in (b"libasan.so", b"libtsan.so"))
    env = dict(os.environ)
    preexec_fn = None
    if sanitized:
        for variable in ("ASAN_OPTIONS", "TSAN_OPTIONS"):
            options = [o for o in env.get(variable, "").split(":") if o]
            env[variable] = ":".join(options + ["allocator_may_return_null=1",
                                                "max_allocation_size_mb=%d" % MEMORY_LIMIT_MB])
    else:
        limit = MEMORY_LIMIT_MB << 20
        preexec_fn = lambda: resource.setrlimit(resource.RLIMIT_DATA, (limit, limit))  # noqa: E731
    return run(args, env=env, preexec_fn=preexec_fn)


class Terminal:
    """tabulon started on a new pseudo-terminal, which is its controlling
    terminal and its standard input, output and error."""

    def __init__(self, args, env=None):
        self.output = b""
        self.status = None
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                # SIGQUIT and the like would leave a core file; Python
                # ignores SIGPIPE, which a program started by it inherits.
                child_limits.limit_self(child_limits.CPU_SECONDS)
                signal.signal(signal.SIGPIPE, signal.SIG_DFL)
                os.execve(TOOL, [TOOL] + args, os.environ if env is None else env)
            finally:
                os._exit(127)

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the other side closed
            data = b""
        self.output += data
        return bool(data)

    def wait_for(self, pattern, timeout=child_limits.HANG_GUARD_SECONDS):
        """Reads until the output matches pattern (bytes, a regex)."""
        deadline = time.monotonic() + timeout
        while not re.search(pattern, self.output):
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                raise AssertionError("%r never came; output %r" % (pattern, self.output))

    def write(self, data):
        os.write(self.master, data)

    def echoes(self):
        """Whether the terminal echoes what is typed (its settings are
        those of the pseudo-terminal's other side)."""
        return bool(termios.tcgetattr(self.master)[3] & termios.ECHO)

    def finish(self, timeout=child_limits.HANG_GUARD_SECONDS):
        """Reads to the end and answers the wait status."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self._read(deadline - time.monotonic()):
            pass
        # A tool still running here is stuck: end it so the test fails
        # instead of waiting for ever.
        if self.status is None:
            pid, self.status = os.waitpid(self.pid, os.WNOHANG)
            if pid == 0:
                os.kill(self.pid, signal.SIGKILL)
                _, self.status = os.waitpid(self.pid, 0)
        os.close(self.master)
        return self.status

    def reap(self, timeout=child_limits.HANG_GUARD_SECONDS):
        """Waits for the process to end, keeping the terminal open."""
        deadline = time.monotonic() + timeout
        while self.status is None and time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid != 0:
                self.status = status
            else:
                self._read(0.1)


def many_pages_pdf(path, pages, upright_words=False, without_text=(), refused=()):
    """A PDF showing the same ruled 5 x 4 table of numbers on every page,
    and words set upright beside it (which --text-boxes makes a text box)
    when asked; the pages listed in without_text show the rulings only,
    those in refused name as their contents an array of more values than
    one value may hold."""
    content = ["0.5 w 0 G"]
    for r in range(6):
        content.append("100 %d m 500 %d l" % (700 - 20 * r, 700 - 20 * r))
    for c in range(5):
        content.append("%d 700 m %d 600 l" % (100 + 100 * c, 100 + 100 * c))
    content.append("S")
    rulings = "\n".join(content).encode()
    for r in range(5):
        for c in range(4):
            content.append("BT /F1 10 Tf %d %d Td (%d.%d) Tj ET" % (110 + 100 * c, 686 - 20 * r, 10 * r + c, c))
    if upright_words:
        content.append("BT /F1 12 Tf 0 1 -1 0 50 200 Tm (Words set upright) Tj ET")
    stream = "\n".join(content).encode()
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
               b"<< /Length %d >>\nstream\n" % len(rulings) + rulings + b"\nendstream",
               b"[" + b"0 " * ((1 << 20) + 1) + b"]" if refused else b"null"]
    kids = []
    for page in range(1, pages + 1):
        kids.append("%d 0 R" % (len(objects) + 1))
        contents = 6 if page in refused else 5 if page in without_text else 4
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % contents)
    objects[1] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)).encode()
    pdf_file.write_pdf(path, objects)


def stream(data):
    return b"<< /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def text_runs_pdf(path, runs):
    """One page showing runs pieces of text, its content deflated (a few
    kilobytes for a bound's worth), after a line that ends a table."""
    content = zlib.compress(b"BT /F1 10 Tf 72 700 Td (Total 12) Tj ET BT /F1 1 Tf " + b"(a) Tj " * runs + b"ET", 9)
    pdf_file.write_pdf(path, [b"<< /Type /Catalog /Pages 2 0 R >>",
                              b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R "
                              b"/Resources << /Font << /F1 4 0 R >> >> >>",
                              b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                              b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(content) + content +
                              b"\nendstream"])


def form_tree_pdf(path, pages, depth=20):
    """pages pages sharing one content: a line of text, then a tree of
    forms, each drawing the next twice (2^depth forms in all), far past
    what one page or the whole small file may cost."""
    first_form = 5
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               stream(b"BT /F1 10 Tf 72 700 Td (Total 12) Tj ET /X Do")]
    for level in range(depth):
        body = b"/X Do /X Do" if level + 1 < depth else b"0 0 m 1 1 l S"
        child = b"/XObject << /X %d 0 R >>" % (first_form + level + 1) if level + 1 < depth else b""
        objects.append(b"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << %s >> /Length %d >>\n"
                       b"stream\n%s\nendstream" % (child, len(body), body))
    kids = []
    for _ in range(pages):
        kids.append("%d 0 R" % (len(objects) + 1))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                       b"/Resources << /Font << /F1 3 0 R >> /XObject << /X %d 0 R >> >> >>" % first_form)
    objects[1] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)).encode()
    pdf_file.write_pdf(path, objects)


class Tabulon(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.folder.name, "out.xlsx")

    def tearDown(self):
        self.folder.cleanup()

    def assertFails(self, result, code, file, reason):
        self.assertEqual(result.returncode, code, result.stderr)
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertEqual(lines[0], "tabulon: %s: %s" % (file, reason))
        self.assertEqual(result.stdout, "")
        self.assertEqual(os.listdir(self.folder.name), [], "output or temporary file left")

    def test_missing_input(self):
        missing = os.path.join(self.folder.name, "none.pdf")
        self.assertFails(run([missing, "-o", self.out]), 2, missing, "No such file or directory")

    def test_wrong_password(self):
        prerequisite.require_path(self, PROTECTED)
        self.assertFails(run(["--password-stdin", PROTECTED, "-o", self.out], stdin="wrong\n"), 3, PROTECTED,
                         "wrong password")

    def test_missing_password_without_a_terminal(self):
        prerequisite.require_path(self, PROTECTED)
        self.assertFails(run([PROTECTED, "-o", self.out], stdin=""), 3, PROTECTED,
                         "the document needs a password (give it with --password-stdin)")

    def test_right_password_from_standard_input(self):
        prerequisite.require_path(self, PROTECTED)
        result = run(["--password-stdin", PROTECTED, "-o", self.out], stdin="userpass\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "wrote %s\n" % self.out)
        self.assertNotIn("userpass", result.stdout + result.stderr)
        self.assertEqual(os.listdir(self.folder.name), ["out.xlsx"])
        with open(self.out, "rb") as f:
            self.assertNotIn(b"userpass", f.read())

    def test_unreadable_pdf(self):
        prerequisite.require_path(self, UNREADABLE)
        self.assertFails(run([UNREADABLE, "-o", self.out]), 4, UNREADABLE, "not a readable PDF file")

    def test_listed_page_beyond_the_document(self):
        self.assertFails(run(["--pages", "1,9", SAMPLE, "-o", self.out]), 5, SAMPLE,
                         "page 9 is beyond the document's 1 page(s)")

    def test_output_folder_under_a_regular_file(self):
        blocker = os.path.join(self.folder.name, "file")
        with open(blocker, "w"):
            pass
        target = os.path.join(blocker, "out.xlsx")
        result = run([SAMPLE, "-o", target])
        os.remove(blocker)
        self.assertFails(result, 6, target, "cannot write here: Not a directory")

    def test_usage_error_is_one_line(self):
        for args in (["--bogus", SAMPLE], [], ["--pages", "x", SAMPLE]):
            result = run(args)
            self.assertEqual(result.returncode, 1, result.stderr)
            lines = result.stderr.splitlines()
            self.assertEqual(len(lines), 1, result.stderr)
            self.assertTrue(lines[0].startswith("tabulon: ") and lines[0].endswith(" (try --help)"), lines[0])

    def test_output_that_names_the_input_is_refused_before_writing(self):
        source = os.path.join(self.folder.name, "in.pdf")
        with open(SAMPLE, "rb") as f:
            original = f.read()
        with open(source, "wb") as f:
            f.write(original)
        hard = os.path.join(self.folder.name, "hard.xlsx")
        soft = os.path.join(self.folder.name, "soft.xlsx")
        os.link(source, hard)
        os.symlink(source, soft)
        for output in (source, hard, soft, os.path.join(self.folder.name, ".", "in.pdf")):
            result = run([source, "-o", output])
            self.assertEqual(result.returncode, 1, result.stderr)
            self.assertEqual(result.stderr, "tabulon: the output %s is the input file (try --help)\n" % output)
            self.assertEqual(sorted(os.listdir(self.folder.name)), ["hard.xlsx", "in.pdf", "soft.xlsx"])
            with open(source, "rb") as f:
                self.assertEqual(f.read(), original)

    def test_settings_that_are_no_regular_file(self):
        for settings, reason in ((self.folder.name, "not a regular file"), ("/dev/zero", "not a regular file"),
                                 (os.path.join(self.folder.name, "none.bin"), "No such file or directory")):
            self.assertFails(run(["--settings", settings, SAMPLE, "-o", self.out]), 8, settings,
                             "cannot read the settings file: " + reason)

    def test_damaged_settings_file_has_its_own_code(self):
        settings = os.path.join(self.folder.name, "settings.bin")
        # The head, then a region record whose length is not 24.
        with open(settings, "wb") as f:
            f.write(bytes(272) + (3).to_bytes(4, "little") + (28).to_bytes(4, "little") + bytes(28))
        result = run(["--settings", settings, SAMPLE, "-o", self.out])
        os.remove(settings)
        self.assertFails(result, 8, settings,
                         "cannot read the settings file: not a settings file: the table region at byte 272 has "
                         "28 bytes, not 24")

    def test_a_header_definition_whose_area_1_keeps_no_row_is_refused(self):
        # Its pages would make no row at all: an empty workbook and "wrote".
        settings = os.path.join(self.folder.name, "header.bin")
        name = "Sales".encode("utf-16-le").ljust(64, b"\0")
        empty = "every page it covers would come out empty"
        cases = (((0, 0, 16000), "has no area 1, the band its table is read from: " + empty),
                 ((1, 0, 0), "has an area 1 from 0 to 0 points, a band of no height: " + empty),
                 ((1, 16000, 0), "has an area 1 from 800 to 0 points, a band of no height: " + empty))
        for area1, reason in cases:
            with self.subTest(area1=area1):
                fields = [0, 0] + list(area1) + [0, 0] + [0] * 4 + [0] * 10 + [0] + [1, 1, 1, 0] + [0]
                definition = (0).to_bytes(4, "little") + name + b"".join(v.to_bytes(4, "little") for v in fields)
                with open(settings, "wb") as f:
                    f.write(bytes(272) + (4).to_bytes(4, "little") + (0).to_bytes(4, "little") + definition)
                result = run(["--settings", settings, SAMPLE, "-o", self.out])
                os.remove(settings)
                self.assertFails(result, 8, settings,
                                 'cannot read the settings file: the header definition at byte 272 ("Sales") ' + reason)

    def test_pages_without_text_are_named_unless_quiet(self):
        # A scanned page holds its text in an image: its sheet is empty, and
        # "wrote" alone would not say why; a page that drew no image either
        # is blank. The exit code stays 0.
        scanned = os.path.join(CORPUS, "robustness", "filter-ccitt", "issue4379.pdf")
        prerequisite.require_path(self, scanned)
        mixed = os.path.join(self.folder.name, "mixed.pdf")
        many_pages_pdf(mixed, 6, without_text=(2, 3, 4, 6))
        single = os.path.join(self.folder.name, "single.pdf")
        many_pages_pdf(single, 2, without_text=(2,))
        scanned_line = "no text on page 1: it is scanned (the text is an image, which is not read)"
        cases = ((scanned, scanned_line), (mixed, "no text on pages 2-4, 6: they are blank (no text and no image)"),
                 (single, "no text on page 2: it is blank (no text and no image)"), (SAMPLE, None))
        for pdf, line in cases:
            with self.subTest(pdf=pdf):
                result = run([pdf, "-o", self.out])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "wrote %s\n" % self.out)
                hint = "" if line is None else "tabulon: %s: %s\n" % (pdf, line)
                self.assertEqual(result.stderr, hint)
                quiet = run(["--quiet", pdf, "-o", self.out])
                self.assertEqual((quiet.returncode, quiet.stdout, quiet.stderr), (0, "", ""))

    def test_pages_not_read_in_full_are_named_with_their_cause(self):
        # The first page of the tree spends its own bound on the form tree,
        # the second what is left of the document's, and the rest begin
        # spent; the other file's page shows one piece of text more than a
        # page may hold. The workbook holds what was read; the cut is said,
        # --quiet or not, and has its own exit code.
        pdf = os.path.join(self.folder.name, "tree.pdf")
        form_tree_pdf(pdf, 5)
        lines = ["tabulon: %s: page 1 was not read in full: a page asks for more work than one page may take" % pdf,
                 "tabulon: %s: pages 2-5 were not read in full: the file asks for more work than its size allows" % pdf]
        runs = os.path.join(self.folder.name, "runs.pdf")
        text_runs_pdf(runs, 400000)
        runs_lines = ["tabulon: %s: page 1 was not read in full: a page shows more pieces of text than one page "
                      "may hold" % runs]
        for pdf, lines, quiet in ((pdf, lines, False), (pdf, lines, True), (runs, runs_lines, False)):
            with self.subTest(pdf=pdf, quiet=quiet):
                result = run((["--quiet"] if quiet else []) + [pdf, "-o", self.out])
                self.assertEqual(result.returncode, 10, result.stderr)
                self.assertEqual(result.stderr.splitlines(), lines)
                self.assertEqual(result.stdout, "" if quiet else "wrote %s\n" % self.out)
                with zipfile.ZipFile(self.out) as book:
                    parts = "".join(book.read(n).decode() for n in book.namelist() if n.startswith("xl/"))
                self.assertIn("Total", parts)

    def assertSecondOfThreePagesCut(self, result, pdf, why, kept, allocator_warns=False):
        """Page 2 of three named as cut with why, the workbook written with
        three sheets that hold kept. allocator_warns: a sanitizer's allocator
        may warn of a failed block on lines of its own."""
        self.assertEqual(result.returncode, 10, result.stderr)
        lines = result.stderr.splitlines()
        if allocator_warns:
            lines = [line for line in lines if line.startswith("tabulon:")]
        self.assertEqual(lines, ["tabulon: %s: page 2 was not read in full: %s" % (pdf, why)])
        self.assertEqual(result.stdout, "wrote %s\n" % self.out)
        with zipfile.ZipFile(self.out) as book:
            sheets = [n for n in book.namelist() if n.startswith("xl/worksheets/sheet")]
            parts = "".join(book.read(n).decode() for n in book.namelist() if n.startswith("xl/"))
        self.assertEqual(len(sheets), 3)
        self.assertIn(kept, parts)

    def test_a_page_that_runs_out_of_memory_is_named_and_the_others_kept(self):
        # The middle page's content is 200 MiB of white space, more than the
        # process may allocate: that page is named with why (not called
        # blank), and the pages around it are written.
        pdf = os.path.join(self.folder.name, "memory.pdf")
        small = b"BT /F1 10 Tf 72 700 Td (Total 42) Tj ET"
        large = zlib.compress(b"BT /F1 10 Tf 72 700 Td (Total 7) Tj ET\n" + b" " * (200 << 20), 9)
        page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> " \
               b"/Contents %d 0 R >>"
        pdf_file.write_pdf(pdf, [b"<< /Type /Catalog /Pages 2 0 R >>",
                                 b"<< /Type /Pages /Kids [6 0 R 7 0 R 8 0 R] /Count 3 >>",
                                 b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                                 stream(small),
                                 b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(large) + large +
                                 b"\nendstream",
                                 page % 4, page % 5, page % 4])
        self.assertSecondOfThreePagesCut(run_with_memory_limit([pdf, "-o", self.out]), pdf, "memory ran out", "42",
                                         allocator_warns=True)

    def test_a_page_the_library_refuses_is_named_and_the_others_kept(self):
        # One page's contents are more values than the library reads as one
        # value: that page is refused, and named with why, while the pages
        # around it are written.
        pdf = os.path.join(self.folder.name, "refused.pdf")
        many_pages_pdf(pdf, 3, refused=(2,))
        self.assertSecondOfThreePagesCut(run([pdf, "-o", self.out]), pdf,
                                         "the page is damaged or holds a value larger than one value may be", "43")

    def test_version_is_the_projects(self):
        # The one the libraries, the package and the pkg-config files carry.
        with open(os.path.join(SAMPLES, "..", "..", "CMakeLists.txt"), encoding="utf-8") as f:
            version = re.search(r"project\(tabulon VERSION (\S+)", f.read()).group(1)
        result = run(["--version"])
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "tabulon %s\n" % version, ""))

    def test_a_user_table_region_loses_nothing(self):
        # A conversion shows no region's picture, so the page keeps what a
        # region covers, its texts and its rulings, with the text flag set
        # or not: the sheets are those of the conversion without settings.
        pdf = os.path.join(CORPUS, "tables", "camelot", "twotables_2.pdf")

        def sheets(args):
            result = run(args + ["--quiet", pdf, "-o", self.out])
            self.assertEqual(result.returncode, 0, result.stderr)
            with zipfile.ZipFile(self.out) as z:
                return {n: z.read(n) for n in z.namelist() if n.startswith("xl/worksheets/") or
                        n == "xl/sharedStrings.xml"}

        plain = sheets([])
        self.assertGreater(sum(v.count(b"<v>") for v in plain.values()), 150)
        settings = os.path.join(self.folder.name, "region.bin")
        for flag in (0, 1):
            with self.subTest(flag=flag):
                # Page 1, from the top-left corner over the whole 612 x 792 page.
                record = [3, 24, 1, 0, 0, 612 * 20, 792 * 20, flag]
                with open(settings, "wb") as f:
                    f.write(bytes(272) + b"".join(v.to_bytes(4, "little") for v in record))
                self.assertEqual(sheets(["--settings", settings]), plain)

    def test_revision_6_encryption_has_its_own_code(self):
        r6 = os.path.join(CORPUS, "robustness", "encrypted", "r6-user-password.pdf")
        if not os.path.exists(r6):
            self.skipTest("no corpus")
        for stdin, args in (("", []), ("asdfzxcv\n", ["--password-stdin"])):
            self.assertFails(run(args + [r6, "-o", self.out], stdin=stdin), 9, r6,
                             "encryption revision 6 is not supported")

    def test_no_password_argument(self):
        result = run(["--password", "secret", SAMPLE, "-o", self.out])
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("secret", result.stderr)

    def test_no_progress_bar_without_a_terminal(self):
        result = run([SAMPLE, "-o", self.out])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(result.stdout, "wrote %s\n" % self.out)

    def test_terminal_prompts_without_echo_and_draws_the_progress_bar(self):
        prerequisite.require_path(self, PROTECTED)
        term = Terminal([PROTECTED, "-o", self.out])
        term.wait_for(re.escape(("Password for %s: " % PROTECTED).encode()))
        term.write(b"userpass\n")
        status = term.finish()
        self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, term.output)
        self.assertNotIn(b"userpass", term.output)  # not echoed
        # Drawn in place on standard error and ended with a newline (the
        # terminal shows it as CR LF) before the closing line.
        self.assertRegex(term.output, rb"\r\[#{40}\] 1/1 pages\r\n")
        self.assertTrue(term.output.endswith(("wrote %s\r\n" % self.out).encode()), term.output)
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["out.xlsx"])

    def test_signals_remove_the_temporary_file_and_leave_the_target(self):
        pdf = os.path.join(self.folder.name, "many.pdf")
        many_pages_pdf(pdf, 400)
        # Every signal whose default action ends the process and that can be
        # caught (SIGXFSZ is ignored: a write past the limit fails instead).
        signals = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGALRM, signal.SIGUSR1,
                   signal.SIGUSR2, signal.SIGPIPE, signal.SIGXCPU, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
                   signal.SIGPWR, signal.SIGRTMIN, signal.SIGRTMAX)
        for sig in signals:
            with self.subTest(signal=sig.name if hasattr(sig, "name") else sig):
                with open(self.out, "w") as f:
                    f.write("old")
                term = Terminal([pdf, "-o", self.out])
                # The first page reported: the temporary file is there and
                # the conversion has hundreds of pages to go.
                term.wait_for(rb"\] 1/400 pages")
                temporary = [n for n in os.listdir(self.folder.name) if n.startswith(".out.xlsx.")]
                self.assertEqual(len(temporary), 1, os.listdir(self.folder.name))
                os.kill(term.pid, sig)
                status = term.finish()
                self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig, status)
                self.assertEqual(sorted(os.listdir(self.folder.name)), ["many.pdf", "out.xlsx"])
                with open(self.out) as f:
                    self.assertEqual(f.read(), "old")

    def test_a_signal_while_the_workbook_is_saved_leaves_no_scratch_file(self):
        # With text boxes the workbook is built in $TMPDIR first and then
        # given its drawings: the last page read, that is what goes on.
        pdf = os.path.join(self.folder.name, "many.pdf")
        many_pages_pdf(pdf, 400, upright_words=True)
        scratch = os.path.join(self.folder.name, "scratch")
        os.mkdir(scratch)
        term = Terminal(["--text-boxes", "--no-continue", pdf, "-o", self.out], dict(os.environ, TMPDIR=scratch))
        term.wait_for(rb"\] 400/400 pages")
        # Well into a save of seconds.
        time.sleep(0.2)
        os.kill(term.pid, signal.SIGTERM)
        status = term.finish()
        self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGTERM, status)
        self.assertEqual(os.listdir(scratch), [])
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["many.pdf", "scratch"])

    def test_password_prompt_gives_the_terminal_back_on_every_way_out(self):
        prerequisite.require_path(self, PROTECTED)
        # Ctrl-C typed on the terminal, signals sent, and the end of input.
        ways = (("Ctrl-C", lambda term: term.write(b"\x03"), signal.SIGINT),
                ("SIGTERM", lambda term: os.kill(term.pid, signal.SIGTERM), signal.SIGTERM),
                ("SIGHUP", lambda term: os.kill(term.pid, signal.SIGHUP), signal.SIGHUP),
                ("SIGQUIT", lambda term: os.kill(term.pid, signal.SIGQUIT), signal.SIGQUIT),
                ("Ctrl-D", lambda term: term.write(b"\x04"), None))
        for name, end, sig in ways:
            with self.subTest(way=name):
                term = Terminal([PROTECTED, "-o", self.out])
                term.wait_for(re.escape(("Password for %s: " % PROTECTED).encode()))
                self.assertFalse(term.echoes())
                end(term)
                # The terminal outlives the process: read its settings after.
                term.reap()
                echoes = term.echoes()
                status = term.finish()
                if sig is None:
                    self.assertTrue(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 3, term.output)
                else:
                    self.assertTrue(os.WIFSIGNALED(status) and os.WTERMSIG(status) == sig, status)
                self.assertTrue(echoes, "the terminal was left without echo")
                self.assertEqual(os.listdir(self.folder.name), [])

    def test_input_that_is_no_regular_file(self):
        fifo = os.path.join(self.folder.name, "fifo.pdf")
        os.mkfifo(fifo)
        # A pipe with a whole PDF in it, a FIFO no one writes to, a device.
        cases = ((self.folder.name, None, "Is a directory"), ("/dev/stdin", self.sample_bytes(), "not a regular file"),
                 (fifo, None, "not a regular file"), ("/dev/null", None, "not a regular file"))
        for name, piped, reason in cases:
            with self.subTest(input=name):
                result = child_limits.run([TOOL, name, "-o", self.out], input=piped, capture_output=True)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertEqual(result.stderr.decode(), "tabulon: %s: %s\n" % (name, reason))
                self.assertEqual(os.listdir(self.folder.name), ["fifo.pdf"])

    def test_where_the_output_goes_is_checked_before_the_input_is_read(self):
        # The input is no PDF: a failure about the output shows that it was
        # found before any reading.
        prerequisite.require_path(self, UNREADABLE)
        with open(os.path.join(self.folder.name, "file"), "w"):
            pass
        os.mkdir(os.path.join(self.folder.name, "sub"))
        cases = ((os.path.join(self.folder.name, "missing", "x.xlsx"), "No such file or directory"),
                 (os.path.join(self.folder.name, "sub") + "/", "Is a directory"),
                 (os.path.join(self.folder.name, "sub"), "Is a directory"),
                 (os.path.join(self.folder.name, "file", "x.xlsx"), "Not a directory"))
        for output, reason in cases:
            with self.subTest(output=output):
                result = run([UNREADABLE, "-o", output])
                self.assertEqual(result.returncode, 6, result.stderr)
                self.assertEqual(result.stderr, "tabulon: %s: cannot write here: %s\n" % (output, reason))
                self.assertEqual(sorted(os.listdir(self.folder.name)), ["file", "sub"])
                self.assertEqual(os.listdir(os.path.join(self.folder.name, "sub")), [])

    def test_unusable_scratch_folder_is_named_before_the_input_is_read(self):
        prerequisite.require_path(self, UNREADABLE)
        blocker = os.path.join(self.folder.name, "file")
        with open(blocker, "w"):
            pass
        for tmpdir, reason in ((os.path.join(self.folder.name, "missing"), "No such file or directory"),
                               (blocker, "Not a directory")):
            with self.subTest(tmpdir=tmpdir):
                result = child_limits.run([TOOL, UNREADABLE, "-o", self.out], env=dict(os.environ, TMPDIR=tmpdir),
                                          capture_output=True, text=True)
                self.assertEqual(result.returncode, 6, result.stderr)
                self.assertEqual(result.stderr, "tabulon: %s: cannot write temporary files here: %s\n" % (tmpdir, reason))
                self.assertEqual(os.listdir(self.folder.name), ["file"])

    def test_settings_files_that_hold_no_settings_are_refused(self):
        settings = os.path.join(self.folder.name, "settings.bin")
        head = bytes(272)
        region = (3).to_bytes(4, "little") + (24).to_bytes(4, "little") + bytes(24)
        cases = ((b"", "not a settings file: it is empty"),
                 (head, "not a settings file: only the 272-byte head, no records"),
                 (b"just some notes about the tables\n" * 20,
                  "not a settings file: the record at byte 272 runs past the end of the file"),
                 (self.sample_bytes(), None),
                 (head + region * (1 << 15), "larger than the 1 MiB a settings file may hold (some 32,000 table regions)"))
        for content, reason in cases:
            with self.subTest(reason=reason or "a PDF"):
                with open(settings, "wb") as f:
                    f.write(content)
                result = run(["--settings", settings, SAMPLE, "-o", self.out])
                os.remove(settings)
                self.assertEqual(result.returncode, 8, result.stderr)
                self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
                prefix = "tabulon: %s: cannot read the settings file: " % settings
                self.assertTrue(result.stderr.startswith(prefix), result.stderr)
                if reason is not None:
                    self.assertEqual(result.stderr, prefix + reason + "\n")
                self.assertEqual(os.listdir(self.folder.name), [])

    @staticmethod
    def sample_bytes():
        with open(SAMPLE, "rb") as f:
            return f.read()

    def test_an_empty_option_value_is_no_value(self):
        # Taken as given, an empty output would be the default one beside the
        # input, and an empty settings name no settings file.
        source = os.path.join(self.folder.name, "in.pdf")
        with open(source, "wb") as f:
            f.write(self.sample_bytes())
        for args, option in ((["-o", ""], "-o"), (["--output="], "--output"), (["--settings", ""], "--settings"),
                             (["--settings="], "--settings"), (["--pages", ""], "--pages")):
            with self.subTest(args=args):
                result = run(args + [source])
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr, "tabulon: %s needs a value (try --help)\n" % option)
                self.assertEqual(os.listdir(self.folder.name), ["in.pdf"])

    def test_options_end_at_a_double_dash_and_take_values_after_an_equals_sign(self):
        named = os.path.join(self.folder.name, "-x.pdf")
        with open(SAMPLE, "rb") as f, open(named, "wb") as g:
            g.write(f.read())
        settings = os.path.join(self.folder.name, "regions.bin")
        with open(settings, "wb") as f:
            f.write(bytes(272) + (3).to_bytes(4, "little") + (24).to_bytes(4, "little") +
                    (1).to_bytes(4, "little") + bytes(20))
        result = child_limits.run([TOOL, "--pages=1-1", "--settings=" + settings, "--output=out.xlsx", "--", "-x.pdf"],
                                  cwd=self.folder.name, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "wrote out.xlsx\n")
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["-x.pdf", "out.xlsx", "regions.bin"])
        other = os.path.join(self.folder.name, "other.xlsx")
        for args in (["--quiet=yes", SAMPLE], ["--pages=", SAMPLE], ["--", SAMPLE, "--quiet"]):
            result = run(["-o", other] + args)
            self.assertEqual(result.returncode, 1, (args, result.stderr))
        self.assertFalse(os.path.exists(other))

    def test_sample_converts_and_replaces_the_target(self):
        with open(self.out, "w") as f:
            f.write("old")
        result = run(["--quiet", SAMPLE, "-o", self.out])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout + result.stderr, "")
        self.assertEqual(os.listdir(self.folder.name), ["out.xlsx"])
        with open(self.out, "rb") as f:
            self.assertEqual(f.read(2), b"PK")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=1)
