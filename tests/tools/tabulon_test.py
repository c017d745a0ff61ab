"""Runs tabulon on missing, protected, unreadable and sample inputs.

Usage: tabulon_test.py TABULON CORPUS_DIR SAMPLES_DIR. Every case checks the
exit code, a one-line message and that no output or temporary file is left.
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL, CORPUS, SAMPLES = sys.argv[1:4]
PROTECTED = os.path.join(CORPUS, "tables", "camelot", "health_protected.pdf")
# The MANIFEST: "peers cannot read it: expect a clean error result".
UNREADABLE = os.path.join(CORPUS, "robustness", "damaged", "poppler-85140-0.pdf")
SAMPLE = os.path.join(SAMPLES, "ruled-table.pdf")


def run(args, stdin=None):
    return subprocess.run([TOOL] + args, input=stdin, capture_output=True, text=True, timeout=300)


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
        if not os.path.exists(PROTECTED):
            self.skipTest("no corpus")
        self.assertFails(run(["--password-stdin", PROTECTED, "-o", self.out], stdin="wrong\n"), 3, PROTECTED,
                         "wrong password")

    def test_missing_password_without_a_terminal(self):
        if not os.path.exists(PROTECTED):
            self.skipTest("no corpus")
        self.assertFails(run([PROTECTED, "-o", self.out], stdin=""), 3, PROTECTED,
                         "the document needs a password (give it with --password-stdin)")

    def test_right_password_from_standard_input(self):
        if not os.path.exists(PROTECTED):
            self.skipTest("no corpus")
        result = run(["--password-stdin", PROTECTED, "-o", self.out], stdin="userpass\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "wrote %s\n" % self.out)
        self.assertNotIn("userpass", result.stdout + result.stderr)
        self.assertEqual(os.listdir(self.folder.name), ["out.xlsx"])
        with open(self.out, "rb") as f:
            self.assertNotIn(b"userpass", f.read())

    def test_unreadable_pdf(self):
        if not os.path.exists(UNREADABLE):
            self.skipTest("no corpus")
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

    def test_no_password_argument(self):
        result = run(["--password", "secret", SAMPLE, "-o", self.out])
        self.assertEqual(result.returncode, 1)
        self.assertNotIn("secret", result.stderr)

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
    unittest.main(argv=[sys.argv[0]], verbosity=1)
