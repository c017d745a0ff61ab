#!/usr/bin/env python3
"""Opens the writer's test workbooks in LibreOffice and looks for their texts.

A developer's check, not part of `make test`: it needs LibreOffice Calc
(apt-get install libreoffice-calc-nogui) and pdftotext (poppler-utils), and
says it skipped when either is missing. It runs the writer's test program
with SHEETWRIGHT_KEEP_DIR so the workbooks stay, converts each to PDF with
`soffice --headless --convert-to pdf` and searches the PDF's text.

Usage: libreoffice_check.py [TEST_PROGRAM]
(default: build/test/tests/test_platform_sheetwright under the repository)
"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

REPO = pathlib.Path(__file__).resolve().parents[3]
DEFAULT_PROGRAM = REPO / "build" / "test" / "tests" / "test_platform_sheetwright"

# Workbook file name -> texts its PDF must show (spaces are ignored when
# matching: vertical text comes out one character per line).
EXPECTED = {
    "fields.xlsx": ["Merged title", "thin", "medium", "Bold and italic", "1,234.50", "12", "007", "filled",
                    "red left", "Title", "sheet two"],
    "repeated.xlsx": ["One", "Two", "Three"],
    "merges.xlsx": ["first range", "clipped", "beside"],
    "odd.xlsx": ["ab\ufffdc"],
    "drawing.xlsx": ["cell text", "縦書き一", "second line", "third & last", "alone"],
}


def squash(text):
    return "".join(text.split())


def run(arguments, **options):
    # Arguments always go as a list: no shell.
    return subprocess.run(arguments, check=False, capture_output=True, text=True, **options)


def main():
    soffice = shutil.which("soffice")
    pdftotext = shutil.which("pdftotext")
    if soffice is None or pdftotext is None:
        print("skipped: soffice or pdftotext is not installed")
        return 0
    program = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEFAULT_PROGRAM
    if not program.exists():
        print("missing test program %s: build test_platform_sheetwright first" % program)
        return 1

    with tempfile.TemporaryDirectory(prefix="sheetwright-lo-") as work:
        work = pathlib.Path(work)
        keep = work / "workbooks"
        keep.mkdir()
        environment = dict(os.environ, SHEETWRIGHT_KEEP_DIR=str(keep))
        result = run([str(program), "--gtest_filter=SheetwrightWorkbook.*"], env=environment)
        if result.returncode != 0:
            print(result.stdout[-2000:])
            print("the test program failed")
            return 1
        workbooks = sorted(keep.glob("*/*.xlsx"))
        profile = (work / "profile").as_uri()
        pdfs = work / "pdf"
        failures = 0
        for workbook in workbooks:
            expected = EXPECTED.get(workbook.name)
            if expected is None:
                continue
            converted = run([soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                             "--outdir", str(pdfs / workbook.parent.name), str(workbook)], timeout=300)
            pdf = pdfs / workbook.parent.name / (workbook.stem + ".pdf")
            if not pdf.exists():
                print("FAIL %s: no PDF (%s)" % (workbook.name, converted.stderr.strip()))
                failures += 1
                continue
            text = run([pdftotext, "-enc", "UTF-8", str(pdf), "-"]).stdout
            missing = [t for t in expected if squash(t) not in squash(text)]
            if missing:
                failures += 1
                print("FAIL %s: missing %s" % (workbook.name, missing))
            else:
                print("ok   %s: found %s" % (workbook.name, expected))
        print("%d workbooks checked, %d failed" % (len(workbooks), failures))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
