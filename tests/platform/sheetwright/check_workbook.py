"""Reads a workbook the writer's tests made and checks one case.

Usage: check_workbook.py CASE WORKBOOK. Exit 0 when the case holds, 1 with a
message when it does not.
"""
import posixpath
import sys
import warnings
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

XDR = "{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}"
A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"
R = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}"
PR = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def load(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        return openpyxl.load_workbook(path)


def column_pixels(width):
    # libxlsxwriter stores a pixel width w as (w - 5) / 7 characters plus padding.
    return (width - 0.7109375) * 7 + 5


def check_fields(path):
    wb = load(path)
    expect(wb.sheetnames == ["Data", "Second"], wb.sheetnames)
    ws = wb["Data"]
    merged = {str(r) for r in ws.merged_cells.ranges}
    expect(merged == {"A1:B1"}, merged)
    a1 = ws["A1"]
    expect(a1.value == "Merged title", a1.value)
    expect(a1.font.name == "Arial" and a1.font.sz == 11, (a1.font.name, a1.font.sz))
    expect(a1.font.b and a1.font.i, "A1 bold italic")
    expect(a1.font.color is not None and a1.font.color.rgb == "FFFF0000", a1.font.color)
    expect(a1.alignment.horizontal == "center", a1.alignment.horizontal)
    for side in ("left", "right", "top", "bottom"):
        expect(getattr(ws["A2"].border, side).style == "thin", ("A2", side))
        expect(getattr(ws["B2"].border, side).style == "medium", ("B2", side))
    b3 = ws["B3"].border
    expect(b3.diagonalDown and not b3.diagonalUp, (b3.diagonalDown, b3.diagonalUp))
    expect(b3.diagonal.style == "thin", b3.diagonal.style)
    a6 = ws["A6"].border.left
    expect(a6.style == "thin" and a6.color.rgb == "FFFF0000", (a6.style, a6.color))
    b5 = ws["B5"]
    expect(b5.fill.fill_type == "solid" and b5.fill.fgColor.rgb == "FFFFFF00", b5.fill)
    expect(b5.alignment.horizontal == "center" and b5.alignment.vertical == "center", b5.alignment)
    expect(ws["A3"].value == "Bold and italic", ws["A3"].value)
    a4 = ws["A4"]
    expect(a4.data_type == "n" and a4.value == 1234.5 and a4.number_format == "#,##0.00",
           (a4.value, a4.number_format))
    b4 = ws["B4"]
    expect(b4.value == 12 and b4.number_format == "0", (b4.value, b4.number_format))
    a5 = ws["A5"]
    expect(a5.data_type == "s" and a5.value == "007" and a5.number_format == "@", (a5.value, a5.number_format))
    expect(ws.oddHeader.left.text == "Title", ws.oddHeader.left.text)
    expect(ws.oddHeader.right.text == "- &P -", ws.oddHeader.right.text)
    expect(ws.oddFooter.center.text == "Page &P", ws.oddFooter.center.text)
    expect(int(ws.page_setup.paperSize) == 9, ws.page_setup.paperSize)
    expect(ws.page_setup.orientation == "landscape", ws.page_setup.orientation)
    expect(abs(ws.page_margins.left - 0.5) < 1e-9, ws.page_margins.left)
    expect(abs(ws.page_margins.top - 1.0) < 1e-9, ws.page_margins.top)
    expect(abs(ws.page_margins.right - 0.7) < 1e-9, ws.page_margins.right)
    breaks = [b.id for b in ws.row_breaks.brk]
    expect(breaks == [3], breaks)
    props = wb.properties
    expect((props.title, props.subject, props.creator, props.keywords) ==
           ("The title", "The subject", "The author", "tables, pdf"), props)
    for row, height in ((1, 30.0), (2, 20.0), (3, 18.0)):
        expect(abs(ws.row_dimensions[row].height - height) < 0.01, (row, ws.row_dimensions[row].height))
    for column, pixels in (("A", 96), ("B", 48), ("C", 72)):
        got = column_pixels(ws.column_dimensions[column].width)
        expect(abs(got - pixels) <= 1.5, (column, got))
    expect(wb["Second"]["A1"].value == "sheet two", wb["Second"]["A1"].value)


def check_three(path):
    wb = load(path)
    expect(wb.sheetnames == ["One", "Two", "Three"], wb.sheetnames)
    for name in wb.sheetnames:
        expect(wb[name]["A1"].value == name, (name, wb[name]["A1"].value))


def check_loads(path):
    load(path)


def check_odd(path):
    ws = load(path)["Odd"]
    expect(ws["A1"].value == "ab\ufffdc", repr(ws["A1"].value))
    expect(not ws.row_dimensions[1].hidden and ws.row_dimensions[1].height >= 0.75, ws.row_dimensions[1].height)


def check_merges(path):
    ws = load(path)["Merges"]
    merged = {str(r) for r in ws.merged_cells.ranges}
    expect(merged == {"A1:C1", "A2:XFD2"}, merged)
    expect(ws["A1"].value == "first range", ws["A1"].value)
    expect(ws["A2"].value == "clipped", ws["A2"].value)
    expect(ws["F3"].value == "beside", ws["F3"].value)


def drawing_of_sheet(archive, sheet_number):
    rels_name = "xl/worksheets/_rels/sheet%d.xml.rels" % sheet_number
    rels = ET.fromstring(archive.read(rels_name))
    for rel in rels.iter(PR + "Relationship"):
        if rel.get("Type").endswith("/drawing"):
            return posixpath.normpath(posixpath.join("xl/worksheets", rel.get("Target")))
    raise AssertionError("sheet %d has no drawing" % sheet_number)


def check_drawing(path):
    with zipfile.ZipFile(path) as archive:
        part = drawing_of_sheet(archive, 1)
        root = ET.fromstring(archive.read(part))
        shapes = list(root.iter(XDR + "sp"))
        expect(len(shapes) == 1, len(shapes))
        paragraphs = ["".join(t.text or "" for t in p.iter(A + "t")) for p in shapes[0].iter(A + "p")]
        expect(paragraphs == ["縦書き一", "second line", "third & last"], paragraphs)
        expect(shapes[0].find(XDR + "txBody/" + A + "bodyPr").get("vert") == "eaVert", "vertical text")
        rels_part = posixpath.join(posixpath.dirname(part), "_rels", posixpath.basename(part) + ".rels")
        targets = {rel.get("Id"): rel.get("Target") for rel in ET.fromstring(archive.read(rels_part))}
        pictures = list(root.iter(XDR + "pic"))
        kinds = sorted(targets[p.find(".//" + A + "blip").get(R + "embed")].rsplit(".", 1)[1] for p in pictures)
        expect(kinds == ["emf", "png"], kinds)
        part2 = drawing_of_sheet(archive, 2)
        texts = [t.text for t in ET.fromstring(archive.read(part2)).iter(A + "t")]
        expect(texts == ["alone"], texts)
    wb = load(path)
    expect(wb["Drawn"]["A1"].value == "cell text", wb["Drawn"]["A1"].value)


def check_runs(path):
    ws = load(path)["Runs"]
    expect(ws["A1"].value == "one font" and not ws["A1"].font.b, (ws["A1"].value, ws["A1"].font.b))
    b1 = ws["B1"]
    expect(b1.value == "all bold" and b1.font.b and b1.font.name == "Arial", (b1.value, b1.font))


CHECKS = {
    "fields": check_fields,
    "three": check_three,
    "loads": check_loads,
    "odd": check_odd,
    "merges": check_merges,
    "drawing": check_drawing,
    "runs": check_runs,
}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in CHECKS:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        CHECKS[sys.argv[1]](sys.argv[2])
    except AssertionError as failure:
        print("%s: %s" % (sys.argv[1], failure), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
