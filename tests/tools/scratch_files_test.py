"""What a conversion leaves behind: the workbook and nothing else, in the
output's folder and in $TMPDIR (where the cells of written sheets wait,
in a file without a name), whether it succeeds or its writes fail midway.

Usage: scratch_files_test.py TABULON SAMPLES_DIR BENCH_DIR.
"""
import os
import resource
import sys
import tempfile
import unittest

TOOL, SAMPLES, BENCH = sys.argv[1:4]
sys.path.insert(0, BENCH)
import ruled_grid_pdf  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import child_limits  # noqa: E402

SAMPLE = os.path.join(SAMPLES, "ruled-table.pdf")


def convert(args, tmpdir, file_limit=None):
    def limit():
        if file_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))
    env = dict(os.environ, TMPDIR=tmpdir)
    return child_limits.run([TOOL, "--quiet"] + args, env=env, capture_output=True, text=True, preexec_fn=limit)


class ScratchFiles(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.out = tempfile.TemporaryDirectory()
        self.target = os.path.join(self.out.name, "book.xlsx")

    def tearDown(self):
        self.scratch.cleanup()
        self.out.cleanup()

    def test_a_conversion_leaves_only_the_workbook(self):
        result = convert([SAMPLE, "-o", self.target], self.scratch.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(self.scratch.name), [])
        self.assertEqual(os.listdir(self.out.name), ["book.xlsx"])

    def test_writes_failing_midway_are_a_failed_save_that_keeps_the_old_target(self):
        pdf = os.path.join(self.scratch.name, "grid.pdf")
        ruled_grid_pdf.write_pdf(pdf, 40, 60, 12, 612.0, 792.0)
        with open(self.target, "w") as f:
            f.write("old")
        # Room for a page or two (the input is only read), not for 40. The
        # listed pages are enough of them that their cells do not all stay
        # in memory until the save.
        limit = 64 * 1024
        listed = ",".join(str(page) for page in range(1, 31))
        failed_in = set()
        for options in ([], ["--no-continue"], ["--pages", listed]):
            with self.subTest(options=options):
                result = convert(options + [pdf, "-o", self.target], self.scratch.name, limit)
                # One line naming where the write failed (the output or
                # $TMPDIR) and why.
                self.assertEqual(result.returncode, 6, result.stderr)
                reason = ": the file size limit was reached\n"
                self.assertIn(result.stderr, ("tabulon: %s: the workbook could not be written here%s" % (self.target, reason),
                                              "tabulon: %s: cannot write temporary files here%s" % (self.scratch.name, reason)))
                failed_in.add("scratch" if self.scratch.name + ":" in result.stderr else "output")
                self.assertEqual(os.listdir(self.scratch.name), ["grid.pdf"])
                self.assertEqual(os.listdir(self.out.name), ["book.xlsx"])
                with open(self.target) as f:
                    self.assertEqual(f.read(), "old")
        self.assertEqual(failed_in, {"scratch", "output"})
        # The same conversion without the limit succeeds.
        result = convert([pdf, "-o", self.target], self.scratch.name)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(self.out.name), ["book.xlsx"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
