"""What a Python test needs from outside itself (openpyxl, a corpus file).
Under CI (the environment variable CI set and not empty) a missing one fails
the test, naming it; elsewhere the test is skipped. The same rule as
prerequisite.h for the GoogleTest suites.
"""
import importlib
import os
import sys
import unittest

# ctest's SKIP_RETURN_CODE for a script skipped as a whole.
SKIPPED = 77


def under_ci():
    return bool(os.environ.get("CI"))


def message(what):
    return ("missing under CI: " if under_ci() else "skipped, missing: ") + what


def require(test, present, what):
    """Ends one test case when what is missing: a failure under CI, else a skip."""
    if present:
        return
    if under_ci():
        test.fail(message(what))
    raise unittest.SkipTest(message(what))


def require_path(test, path):
    require(test, os.path.exists(path), path)


def import_or_end(module, what):
    """The module, or the end of the whole script: exit 1 under CI, else
    SKIPPED."""
    try:
        return importlib.import_module(module)
    except ImportError:
        print(message(what), file=sys.stderr)
        sys.exit(1 if under_ci() else SKIPPED)


OPENPYXL = "openpyxl for /usr/bin/python3 (python3-openpyxl; make deps installs it)"
