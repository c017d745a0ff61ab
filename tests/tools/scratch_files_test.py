"""A conversion by tabulon makes no scratch files: libxlsxwriter's parts stay
in memory. Watches $TMPDIR (a new empty folder) while the tool converts a
sample into another folder.

Usage: scratch_files_test.py TABULON SAMPLES_DIR.
"""
import ctypes
import os
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL, SAMPLES = sys.argv[1:3]
SAMPLE = os.path.join(SAMPLES, "ruled-table.pdf")
IN_CREATE = 0x100

libc = ctypes.CDLL(None, use_errno=True)


class CreationWatch:
    """Counts the entries created in a folder from now on (inotify)."""

    def __init__(self, folder):
        self.fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(), IN_CREATE) < 0:
            raise OSError(ctypes.get_errno(), "inotify")

    def created(self):
        count = 0
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return count
            at = 0
            while at + 16 <= len(data):
                _, mask, _, length = struct.unpack_from("iIII", data, at)
                count += 1 if mask & IN_CREATE else 0
                at += 16 + length

    def close(self):
        os.close(self.fd)


class ScratchFiles(unittest.TestCase):
    def test_a_conversion_creates_nothing_in_the_scratch_folder(self):
        with tempfile.TemporaryDirectory() as scratch, tempfile.TemporaryDirectory() as out:
            watch = CreationWatch(scratch)
            try:
                env = dict(os.environ, TMPDIR=scratch)
                result = subprocess.run([TOOL, "--quiet", SAMPLE, "-o", os.path.join(out, "book.xlsx")],
                                        env=env, capture_output=True, text=True, timeout=300)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(watch.created(), 0)
                # The watch does see a file made there.
                with open(os.path.join(scratch, "probe"), "w"):
                    pass
                self.assertEqual(watch.created(), 1)
            finally:
                watch.close()
            self.assertEqual(os.listdir(out), ["book.xlsx"])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
