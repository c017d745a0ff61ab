"""Where tabulon writes: a FIFO or a character device is written into and
stays what it is, a symbolic link keeps pointing at the file it names, a
replaced workbook keeps its mode, and a full disk under the output or under
$TMPDIR, or a read-only $TMPDIR, is one line naming that place, with exit 6.

Usage: output_targets_test.py TABULON SAMPLES_DIR BENCH_DIR. Devices are
never replaced by a failing test: run as root, the devices written are
nodes made in a temporary folder; otherwise those of /dev, which an
unprivileged process cannot replace.
"""
import os
import shutil
import stat
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import child_limits  # noqa: E402
import prerequisite  # noqa: E402

TOOL, SAMPLES, BENCH = sys.argv[1:4]
sys.path.insert(0, BENCH)
import ruled_grid_pdf  # noqa: E402

SAMPLE = os.path.join(SAMPLES, "ruled-table.pdf")


def run(args, env=None):
    return child_limits.run([TOOL] + args, capture_output=True, text=True, env=dict(os.environ, **(env or {})))


def can_mount_tmpfs():
    """Whether a private tmpfs can be mounted (in a user and mount namespace
    of its own, so that no privilege is needed)."""
    if shutil.which("unshare") is None:
        return False
    probe = child_limits.run(["unshare", "-rm", "sh", "-c", "mount -t tmpfs -o size=16k none /mnt"],
                             capture_output=True)
    return probe.returncode == 0


class OutputTargets(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def device(self, name, minor):
        """A character device of the memory driver (3 null, 7 full)."""
        if os.geteuid() != 0:
            return "/dev/" + name
        node = self.path(name)
        os.mknod(node, stat.S_IFCHR | 0o666, os.makedev(1, minor))
        return node

    def test_fifo_is_written_into(self):
        fifo = self.path("pipe.xlsx")
        os.mkfifo(fifo)
        received = []
        def read():
            with open(fifo, "rb") as f:
                received.append(f.read())
        reader = threading.Thread(target=read)
        reader.start()
        result = run([SAMPLE, "-o", fifo])
        reader.join(600)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "wrote %s\n" % fifo)
        self.assertTrue(received and received[0].startswith(b"PK"), received)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(os.listdir(self.folder.name), ["pipe.xlsx"])

    def test_character_device_is_written_into(self):
        null = self.device("null", 3)
        result = run(["--quiet", SAMPLE, "-o", null])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(stat.S_ISCHR(os.lstat(null).st_mode))
        full = self.device("full", 7)
        result = run([SAMPLE, "-o", full])
        self.assertEqual(result.returncode, 6, result.stderr)
        self.assertEqual(result.stderr, "tabulon: %s: cannot write here: No space left on device\n" % full)
        self.assertTrue(stat.S_ISCHR(os.lstat(full).st_mode))

    def test_standard_output_as_the_output(self):
        # The link /dev/stdout has, made here: a tool that replaced it
        # would replace this one, never the machine's.
        stdout = self.path("stdout")
        os.symlink("/proc/self/fd/1", stdout)
        result = child_limits.run([TOOL, "--quiet", SAMPLE, "-o", stdout], capture_output=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith(b"PK"))
        self.assertEqual(result.stderr, b"")
        self.assertTrue(os.path.islink(stdout))

    def test_links_stay_and_a_replaced_workbook_keeps_its_mode(self):
        os.mkdir(self.path("books"))
        book = self.path("books/book.xlsx")
        cases = (("book", book), ("link", self.path("link.xlsx")), ("chain", self.path("chain.xlsx")))
        os.symlink("books/book.xlsx", self.path("link.xlsx"))
        os.symlink("link.xlsx", self.path("chain.xlsx"))
        for name, output in cases:
            with self.subTest(output=name):
                with open(book, "w") as f:
                    f.write("old")
                os.chmod(book, 0o640)
                result = run(["--quiet", SAMPLE, "-o", output])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(stat.S_IMODE(os.stat(book).st_mode), 0o640)
                with open(output, "rb") as f:
                    self.assertEqual(f.read(2), b"PK")
                self.assertTrue(os.path.islink(self.path("link.xlsx")) and os.path.islink(self.path("chain.xlsx")))
                self.assertEqual(sorted(os.listdir(self.folder.name)), ["books", "chain.xlsx", "link.xlsx"])
                self.assertEqual(os.listdir(self.path("books")), ["book.xlsx"])
        # A link to nothing yet makes the file it names.
        os.symlink("books/new.xlsx", self.path("new.xlsx"))
        result = run(["--quiet", SAMPLE, "-o", self.path("new.xlsx")])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(os.path.islink(self.path("new.xlsx")) and os.path.isfile(self.path("books/new.xlsx")))

    def test_socket_is_refused(self):
        import socket
        name = self.path("socket")
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(name)
        result = run([SAMPLE, "-o", name])
        sock.close()
        self.assertEqual(result.returncode, 6, result.stderr)
        self.assertEqual(result.stderr,
                         "tabulon: %s: cannot write here: not a regular file, character device or FIFO\n" % name)

    def test_a_full_disk_is_one_line_naming_the_place(self):
        prerequisite.require(self, can_mount_tmpfs(), "a tmpfs mounted through unshare -rm")
        pdf = self.path("grid.pdf")
        ruled_grid_pdf.write_pdf(pdf, 40, 60, 12, 612.0, 792.0)
        small = self.path("small")
        roomy = self.path("roomy")
        os.mkdir(small)
        os.mkdir(roomy)
        out = os.path.join(small, "book.xlsx")
        roomy_out = os.path.join(roomy, "book.xlsx")
        # Each on a 64 KiB disk of its own: the output folder, then $TMPDIR.
        cases = ((out, roomy, out, "the workbook could not be written here: the disk is full"),
                 (roomy_out, small, small, "cannot write temporary files here: the disk is full"))
        for output, tmpdir, named, reason in cases:
            with self.subTest(full=named):
                script = 'mount -t tmpfs -o size=64k none "$1" && shift && exec "$@"'
                result = child_limits.run(["unshare", "-rm", "sh", "-c", script, "sh", small, TOOL, pdf, "-o", output],
                                          env=dict(os.environ, TMPDIR=tmpdir), capture_output=True, text=True)
                self.assertEqual(result.returncode, 6, result.stderr)
                self.assertEqual(result.stderr, "tabulon: %s: %s\n" % (named, reason))
                self.assertEqual(result.stdout, "")
                self.assertEqual(os.listdir(roomy), [])

    def test_a_scratch_folder_that_cannot_be_written_is_named_before_the_input_is_read(self):
        # Permission bits do not stop root: the folder is bound read-only
        # into a mount namespace of its own. The input is no PDF, so a
        # failure about $TMPDIR shows that it came before any reading.
        prerequisite.require(self, can_mount_tmpfs(), "a read-only bind mounted through unshare -rm")
        scratch = self.path("scratch")
        os.mkdir(scratch)
        notes = self.path("notes.pdf")
        with open(notes, "w") as f:
            f.write("no PDF\n")
        script = 'mount --bind -o ro "$1" "$1" && exec "$2" "$3" -o "$4"'
        command = ["unshare", "-rm", "sh", "-c", script, "sh", scratch, TOOL, notes, self.path("out.xlsx")]
        result = child_limits.run(command, env=dict(os.environ, TMPDIR=scratch), capture_output=True, text=True)
        self.assertEqual(result.returncode, 6, result.stderr)
        self.assertEqual(result.stderr,
                         "tabulon: %s: cannot write temporary files here: Read-only file system\n" % scratch)
        self.assertEqual(result.stdout, "")
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["notes.pdf", "scratch"])
        self.assertEqual(os.listdir(scratch), [])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
