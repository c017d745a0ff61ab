"""Converts the bundled LibreOffice samples with tabulon and reads the
workbooks back with openpyxl.

Usage: samples_test.py TABULON SAMPLES_DIR. Without openpyxl the script is
skipped, or fails under CI.
"""
import os
import sys
import tempfile
import unittest
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import child_limits  # noqa: E402
import pdf_file  # noqa: E402
import prerequisite  # noqa: E402

openpyxl = prerequisite.import_or_end("openpyxl", prerequisite.OPENPYXL)

TOOL, SAMPLES = sys.argv[1:3]


def convert(name, *options):
    folder = tempfile.mkdtemp()
    out = os.path.join(folder, name + ".xlsx")
    child_limits.run([TOOL, "--quiet"] + list(options) + [os.path.join(SAMPLES, name + ".pdf"), "-o", out],
                     check=True)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        wb = openpyxl.load_workbook(out)
    os.remove(out)
    os.rmdir(folder)
    return wb


def values(ws):
    return [[c.value for c in row] for row in ws.iter_rows()]


RULED = convert("ruled-table", "--no-continue")


class Samples(unittest.TestCase):
    def test_ruled_table_structure(self):
        self.assertEqual(RULED.sheetnames, ["sheet1"])
        ws = RULED["sheet1"]
        self.assertEqual((ws.max_row, ws.max_column), (5, 4))
        for col in range(1, 5):
            self.assertEqual(ws.cell(row=1, column=col).border.top.style is not None, True, col)

    def test_ruled_table_texts_and_numbers(self):
        ws = RULED["sheet1"]
        rows = values(ws)
        self.assertEqual(rows[0], ["Item", "Qty", "Price", "Total"])
        self.assertEqual([r[0] for r in rows[1:]], ["Paper", "Ink", "Pens", "Tape"])
        cell = ws.cell(row=3, column=4)
        self.assertEqual(cell.value, 1234.5)
        self.assertEqual(cell.number_format, "#,##0.00")
        for row in rows[1:]:
            for v in row[1:]:
                self.assertIsInstance(v, (int, float), row)

    def test_two_page_table_continued_with_a_break(self):
        wb = convert("two-page-table", "--page-breaks")
        self.assertEqual(wb.sheetnames, ["sheet1"])
        ws = wb["sheet1"]
        self.assertEqual(ws.max_row, 90)
        breaks = [b.id for b in ws.row_breaks.brk]
        self.assertGreater(len(breaks), 0)
        self.assertTrue(1 < breaks[0] < 90, breaks)

    def test_two_page_table_without_continuing(self):
        wb = convert("two-page-table", "--no-continue")
        self.assertEqual(wb.sheetnames, ["sheet1", "sheet2"])

    def test_merged_header(self):
        wb = convert("merged-header")
        ranges = {str(r) for r in wb.worksheets[0].merged_cells.ranges}
        self.assertIn("B1:C1", ranges)

    def test_labels_over_ruled_rows_merge_down(self):
        wb = convert("merged-rows")
        ws = wb.worksheets[0]
        ranges = {str(r) for r in ws.merged_cells.ranges}
        self.assertEqual(ranges, {"A2:A3", "A4:A6"})
        rows = values(ws)
        self.assertEqual([r[0] for r in rows], ["Region", "North", None, "South", None, None, "East"])
        self.assertEqual([r[1] for r in rows], ["Item", "Paper", "Ink", "Pens", "Tape", "Glue", "Clips"])

    def test_spanning_header_keeps_every_row(self):
        # A heading over two column names, beside a label spanning both
        # header rows, grey header cells: no row and no cell text is lost.
        # Calc prints the table alone; Writer with a caption, and with the
        # label centred in a row of its own between the two header rows.
        table = [
            ["Field", "Female students"],
            ["Sample", "Population"],
            ["Sciences", "63 (18.5%)", "597 (16.4%)"],
            ["Engineering", "120 (35.3%)", "1180 (32.4%)"],
            ["Civil Sciences", "11 (3.2%)", "213 (5.9%)"],
            ["Humanities", "146 (42.9%)", "1650 (45.3%)"],
            ["Total", "340", "3640"],
        ]
        for name, caption in (("spanning-header", []),
                              ("spanning-header-writer", [["Table 2: Female students by field of study"]])):
            for options in ((), ("--no-continue",)):
                ws = convert(name, *options).worksheets[0]
                texts = [[str(v) for v in row if v is not None] for row in values(ws)]
                self.assertEqual([t for t in texts if t], caption + table, (name, options))


def ruled_table_pdf(path, rows, column_width=110, row_height=20):
    """A one-page PDF of a table with a ruling around every cell, each text
    one run in Helvetica; byte 0x80 shows the glyph "minus" (U+2212)."""
    left, top = 60, 740
    content = ["0.5 w"]
    for r in range(len(rows) + 1):
        y = top - r * row_height
        content.append("%d %d m %d %d l S" % (left, y, left + column_width * len(rows[0]), y))
    for c in range(len(rows[0]) + 1):
        x = left + c * column_width
        content.append("%d %d m %d %d l S" % (x, top, x, top - row_height * len(rows)))
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            shown = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)").replace("\u2212", "\\200")
            content.append("BT /F1 10 Tf %d %d Td (%s) Tj ET" % (left + c * column_width + 4,
                                                                 top - (r + 1) * row_height + 6, shown))
    stream = "\n".join(content).encode("latin-1")
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
               b"/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [128 /minus] >> >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
               b"/Contents 5 0 R >>",
               b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"]
    pdf_file.write_pdf(path, objects)


class GeneratedTables(unittest.TestCase):
    def convert(self, rows):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        pdf, out = os.path.join(folder.name, "table.pdf"), os.path.join(folder.name, "table.xlsx")
        ruled_table_pdf(pdf, rows)
        child_limits.run([TOOL, "--quiet", pdf, "-o", out], check=True)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            return openpyxl.load_workbook(out).worksheets[0]

    def test_percentages_signed_and_bracketed_values_are_typed_as_printed(self):
        # Each column holds one kind of value: every cell of it is a number
        # (a column of them sums), with a format that shows it as printed.
        # Note marks, codes, ranges and bracketed numbers without grouping
        # (a standard error as often as a negative) stay texts.
        expected = [
            [("Share", None), ("Change", None), ("Amount", None), ("Note", None)],
            [(0.125, "#,##0.0%"), (1.8, "+0.0;-0.0"), (-4952.71, "#,##0.00_);(#,##0.00)"), ("(1)", None)],
            [(0.007, "#,##0.0%"), (-1.1, "###0.0"), (1204.5, "#,##0.00"), ("(56)", None)],
            [(0.12, "0%"), (-1.3, "0.0;\\\u22120.0"), (-1204, "#,##0_);(#,##0)"), ("007", None)],
            [(-0.0325, "#,##0.00%"), (-0.5, "###0.0"), (-12345.6, "#,##0.0_);(#,##0.0)"), ("(7.5)", None)],
        ]
        rows = [["Share", "Change", "Amount", "Note"],
                ["12.5%", "+1.8", "(4,952.71)", "(1)"],
                ["0.7%", "-1.1", "1,204.50", "(56)"],
                ["12%", "\u22121.3", "(1,204)", "007"],
                ["-3.25%", "-0.5", "(12,345.6)", "(7.5)"]]
        ws = self.convert(rows)
        cells = [[(c.value, c.number_format if isinstance(c.value, (int, float)) else None) for c in row]
                 for row in ws.iter_rows()]
        self.assertEqual(len(cells), len(expected), cells)
        for got_row, want_row in zip(cells, expected):
            for (got, got_format), (want, want_format) in zip(got_row, want_row):
                if isinstance(want, float):
                    self.assertIsInstance(got, float, got_row)
                    self.assertAlmostEqual(got, want, places=9, msg=got_row)
                else:
                    self.assertEqual(got, want, got_row)
                self.assertEqual(got_format, want_format, got_row)


# A stand-in for soffice with Calc only: it prints the spreadsheets and,
# as LibreOffice does, answers 0 for the Writer documents it cannot open.
CALC_ONLY = """#!/usr/bin/python3
import os, sys
out = sys.argv[sys.argv.index("--outdir") + 1]
for source in sys.argv[1:]:
    if source.endswith(".xlsx"):
        with open(os.path.join(out, os.path.basename(source)[:-5] + ".pdf"), "wb") as f:
            f.write(b"%PDF-1.4\\n")
"""


class ColumnShapes(unittest.TestCase):
    # column-shapes.pdf (bench/column_shapes_pdf.py), a sheet a page: unruled
    # columns set closer than the joins of a line's runs, prose beside them,
    # and runs a word gap apart or closer.
    @classmethod
    def setUpClass(cls):
        cls.pages = [[row for row in ([v for v in row if v is not None] for row in values(ws)) if row]
                     for ws in convert("column-shapes", "--no-continue").worksheets]

    def test_each_printed_cell_is_a_cell(self):
        rows = self.pages[0]
        self.assertEqual(rows[0], ["Value date", "Description"])
        self.assertEqual(rows[1], ["01/11/2026", "CARD PAYMENT SHOP"])
        self.assertEqual(rows[8], ["2nd", "Leeds United", 38, "3rd", 9.5])
        self.assertEqual(rows[11:14], [["Student 1", 4.5, 3.5], ["Week 1", 2.5, 1.5], ["Q1", 7.5, 6.5]])

    def test_prose_stays_whole(self):
        self.assertEqual(self.pages[0][14:17], [["The 3rd season of the league ran from"],
                                                ["August to May, with twenty clubs and"],
                                                ["a final table settled on the 21st day."]])

    def test_text_set_in_spaces_stays_in_its_drawn_cell(self):
        cells = [[" ".join(str(v).split()) for v in row] for row in self.pages[0][17:]]
        self.assertEqual(cells, [["Phone", "Amount", "Lot"], ["555 0123 4567", "10,000 (1)", "12 500"],
                                 ["555 0199 2100", "8,250 (2)", "7 300"]])

    def test_totals_row_leader_dots_and_raised_ordinals(self):
        # A totals row four blank lines below its table keeps its label
        # apart; leader dots stay with their label (however many are
        # kept), the value three spaces on is a number; a raised suffix
        # joins its number and nothing else.
        rows = [[v.rstrip(". ") if isinstance(v, str) else v for v in row] for row in self.pages[1]]
        self.assertEqual(rows, [
            ["Cost", "Budget", "Spent"], ["Office supplies", 1200, 1150.4], ["Travel", 3500, 3212.75],
            ["Training", 2000, 1980], ["Maintenance", 1750, 1602.1], ["Software", 4100, 4095.25],
            ["Total for the year", 12550, 12040.5],
            ["0.99", 1360, 1440], ["0.95", 272, 288], ["0.90", 136, 144], ["0.85", 90, 96], ["0.80", 68, 72],
            ["1st", "Arsenal", 38, "8th", 12.5], ["2nd", "Leeds United", 38, "3rd", 9.5],
            ["3rd", "Hull", 38, "11th", 7.5], ["21st", "Fulham", 38, "2nd", 6.5]])

    def test_text_columns_closer_than_a_word_join(self):
        self.assertEqual(self.pages[2][:9], [
            ["Code", "Carrier", "Address"], ["AAL", "AMERICAN AIRLINES INC", "7100 TERMINAL DRIVE"],
            ["SCX", "SUN COUNTRY AIRLINES", "2005 CARGO RD"], ["FFT", "FRONTIER AIRLINES LLC", "4545 AIRPORT WAY"],
            ["AAY", "ALLEGIANT AIR", "1201 N TOWN CENTER DR"], ["RPA", "REPUBLIC AIRWAYS PLC", "8909 PURDUE RD"],
            ["HAL", "HAWAIIAN AIRLINES LTD", "3375 KOAPAKA ST"], ["JBU", "JETBLUE AIRWAYS CORP", "2701 QUEENS PLAZA N"],
            ["GTI", "ATLAS AIR WORLDWIDE", "2000 WESTCHESTER AVE"]])

    def test_the_same_words_justified_stay_whole(self):
        # Widened word gaps may keep more than one space.
        lines = [[" ".join(str(v).split()) for v in row] for row in self.pages[2][9:14]]
        self.assertEqual(lines, [["AMERICAN AIRLINES INC AND SUN COUNTRY AIRLINES"],
                                 ["FLY FROM 7100 TERMINAL DRIVE AND 2005 CARGO RD"],
                                 ["WITH JETBLUE AIRWAYS CORP AND ALLEGIANT AIR FROM"],
                                 ["1201 N TOWN CENTER DR AND 4545 AIRPORT WAY TO"],
                                 ["HAWAIIAN AIRLINES LTD FLIES FROM 3375 KOAPAKA ST."]])

    def test_a_word_gap_is_a_space_and_kerning_none(self):
        # Runs 0.15 to 0.3 sizes apart, quotes and the euro sign at their
        # edges; a TJ kerned inside its words; characters a run each, spaces
        # not drawn, and a raised suffix among them.
        self.assertEqual(self.pages[2][14:], [
            ["copy with \u2018*.\u2019 and the rest"], ["the files\u201d means any"],
            ["this section \u201cEntitled Notes\u201d"], ["priced in \u20ac or pounds"], ["Words kerned Today"],
            ["Drawn one by one"], ["closing on 23rd July"]])

    def test_one_shared_edge_makes_a_column(self):
        # Names ending alike before a left-aligned column; a column only
        # its widest text comes close to; a phone 0.8 sizes after the
        # widest address.
        pages = self.pages[3]
        self.assertEqual([row[1:] for row in pages[1:8]], [
            ["AMERICAN AIRLINES INC", "7100 TERMINAL DRIVE"], ["ALASKA AIRLINES INC", "19300 PACIFIC HWY S"],
            ["FRONTIER AIRLINES INC", "4545 AIRPORT WAY"], ["ALLEGIANT AIR", "1201 N TOWN CENTER DR"],
            ["REPUBLIC AIRWAYS INC", "8909 PURDUE RD"], ["HAWAIIAN AIRLINES INC", "3375 KOAPAKA ST"],
            ["JETBLUE AIRWAYS CORP", "2701 QUEENS PLAZA N"]])
        self.assertEqual(pages[10], ["AMERICAN AIRLINES INC", "7100 TERMINAL DRIVE"])
        self.assertEqual(pages[19], ["AAY", "ALLEGIANT AIR", "1201 N TOWN CENTER DR", "702-505-8888"])
        self.assertTrue(all(len(row) == 4 for row in pages[15:]))

    def test_total_label_close_to_right_aligned_values(self):
        # Under its table and four blank lines below it.
        rows = self.pages[4]
        self.assertEqual(len(rows), 14)
        for total in (rows[6], rows[13]):
            self.assertEqual(total, ["Total for the year", 12550, 12040.5])


class MakeSamples(unittest.TestCase):
    def make(self, *names):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        bin_dir = os.path.join(self.folder.name, "bin")
        os.mkdir(bin_dir)
        soffice = os.path.join(bin_dir, "soffice")
        with open(soffice, "w") as f:
            f.write(CALC_ONLY)
        os.chmod(soffice, 0o755)
        out = os.path.join(self.folder.name, "out")
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        result = child_limits.run(["/usr/bin/python3", os.path.join(SAMPLES, "make-samples"), out] + list(names),
                                  env=env, capture_output=True, text=True)
        return out, result

    def test_a_pdf_libreoffice_did_not_print_is_named_not_listed(self):
        out, result = self.make("ruled-table", "spanning-header-writer")
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stdout, os.path.join(out, "ruled-table.pdf") + "\n")
        self.assertEqual(result.stderr, "make-samples: LibreOffice printed no PDF of %s (is LibreOffice Writer "
                         "installed?)\n" % os.path.join(out, "spanning-header-writer.fodt"))

    def test_every_bundled_spreadsheet_has_its_generator(self):
        # Each committed sample spreadsheet comes out of make-samples again
        # with the same cells, merges and column widths.
        bundled = sorted(n[:-5] for n in os.listdir(SAMPLES) if n.endswith(".xlsx"))
        out, result = self.make(*bundled)
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in bundled:
            with self.subTest(sample=name), warnings.catch_warnings():
                warnings.simplefilter("ignore")
                made = openpyxl.load_workbook(os.path.join(out, name + ".xlsx")).active
                kept = openpyxl.load_workbook(os.path.join(SAMPLES, name + ".xlsx")).active
                self.assertEqual(values(made), values(kept))
                self.assertEqual({str(r) for r in made.merged_cells.ranges}, {str(r) for r in kept.merged_cells.ranges})
                self.assertEqual({k: d.width for k, d in made.column_dimensions.items()},
                                 {k: d.width for k, d in kept.column_dimensions.items()})


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
