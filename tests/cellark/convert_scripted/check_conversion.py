"""Reads a converted workbook and prints what the conversion tests compare.

Usage: check_conversion.py WORKBOOK. Prints one line per fact:
  sheets <name> <name> ...
  cells <sheet> <row>,<col>=<value>|<number format> ...   (non-empty cells)
  breaks <sheet> <row> ...
  merged <sheet> <range> ...
  top <sheet> <cell> ...            (cells with a top border)
  heights <sheet> <height> ...      (each row's height, rows 1 to the last)
  properties <title>|<author>|<subject>|<keywords>
  textbox <text>                    (each text box's text in the drawing parts)
  richstrings <count>               (shared strings written in several fonts)
"""
import sys
import warnings
import zipfile
import xml.etree.ElementTree as ET

import openpyxl

A = "{http://schemas.openxmlformats.org/drawingml/2006/main}"


def main(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        wb = openpyxl.load_workbook(path)
    print("sheets " + " ".join(wb.sheetnames))
    for ws in wb.worksheets:
        cells = []
        tops = []
        for row in ws.iter_rows():
            for c in row:
                if c.value is not None and str(c.value) != "":
                    kind = "n" if isinstance(c.value, (int, float)) else "s"
                    cells.append("%d,%d=%s:%s|%s" % (c.row, c.column, kind, c.value, c.number_format))
                if c.border is not None and c.border.top is not None and c.border.top.style:
                    tops.append(c.coordinate)
        print("cells %s %s" % (ws.title, " ".join(cells)))
        print("breaks %s %s" % (ws.title, " ".join(str(b.id) for b in ws.row_breaks.brk)))
        print("merged %s %s" % (ws.title, " ".join(sorted(str(r) for r in ws.merged_cells.ranges))))
        print("top %s %s" % (ws.title, " ".join(tops)))
        print("heights %s %s" % (ws.title, " ".join("%g" % (ws.row_dimensions[r].height or 0)
                                                     for r in range(1, ws.max_row + 1))))
        h, f = ws.oddHeader, ws.oddFooter
        print("pagetexts %s %s|%s|%s/%s|%s|%s" % (ws.title, h.left.text or "", h.center.text or "", h.right.text or "",
                                                f.left.text or "", f.center.text or "", f.right.text or ""))
    p = wb.properties
    print("properties %s|%s|%s|%s" % (p.title, p.creator, p.subject, p.keywords))
    with zipfile.ZipFile(path) as z:
        rich = 0
        if "xl/sharedStrings.xml" in z.namelist():
            root = ET.fromstring(z.read("xl/sharedStrings.xml"))
            main_ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
            rich = sum(1 for si in root.iter(main_ns + "si") if si.find(main_ns + "r") is not None)
        print("richstrings %d" % rich)
        for name in sorted(z.namelist()):
            if name.startswith("xl/drawings/drawing") and name.endswith(".xml"):
                root = ET.fromstring(z.read(name))
                for body in root.iter("{http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing}txBody"):
                    print("textbox " + "".join(t.text or "" for t in body.iter(A + "t")))


if __name__ == "__main__":
    main(sys.argv[1])
