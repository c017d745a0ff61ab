#!/usr/bin/python3
"""Writes a one-page PDF of unruled tables whose columns stand closer than
the joins of a line's runs, in Helvetica at 10 points: a statement whose
right-aligned value dates end 0.15 sizes before the descriptions, a league
table of ordinals beside names and numbers, labels ending in a digit beside
two values a column apart, a paragraph of prose under them, and a ruled
grid whose cells hold texts set in double spaces.

Usage: column_shapes_pdf.py OUTPUT
"""
import sys

# Helvetica advances, in thousandths of the size, of the characters used.
WIDTHS = {" ": 278, "/": 278, ".": 278, ",": 278}
WIDTHS.update({d: 556 for d in "0123456789"})
WIDTHS.update({c: 667 for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"})
WIDTHS.update({"I": 278, "J": 500, "M": 833, "W": 944, "Q": 778, "O": 778, "C": 722, "D": 722, "H": 722, "N": 722,
               "U": 722, "R": 722, "G": 778, "L": 556, "F": 611, "T": 611, "Z": 611})
WIDTHS.update({c: 556 for c in "abcdeghnopqu"})
WIDTHS.update({"f": 278, "i": 222, "j": 222, "k": 500, "l": 222, "m": 833, "r": 333, "s": 500, "t": 278, "v": 500,
               "w": 722, "x": 500, "y": 500, "z": 500})
SIZE = 10.0


def width(text):
    return sum(WIDTHS[c] for c in text) * SIZE / 1000.0


def show(x, y, text):
    return "BT /F1 %g Tf %.3f %.3f Td (%s) Tj ET" % (SIZE, x, y, text)


def content():
    out = []
    y = 760.0
    # A statement: value date right-aligned at 110, description 1.5 after.
    out.append(show(110 - width("Value date"), y, "Value date"))
    out.append(show(111.5, y, "Description"))
    for day, what in [("01", "CARD PAYMENT SHOP"), ("02", "TRANSFER RENT"), ("03", "CARD PAYMENT FUEL"),
                      ("05", "DIRECT DEBIT GAS"), ("09", "CASH WITHDRAWAL"), ("12", "CARD PAYMENT BOOKS")]:
        y -= 14
        date = "%s/11/2026" % day
        out.append(show(110 - width(date), y, date))
        out.append(show(111.5, y, what))
    # A league table: position, name 1.5 sizes on, played, best place, share.
    y -= 40
    for place, name, best, share in [("1st", "Arsenal", "8th", "12.5"), ("2nd", "Leeds United", "3rd", "9.5"),
                                     ("3rd", "Hull", "11th", "7.5"), ("4th", "Fulham", "2nd", "6.5")]:
        y -= 14
        out.append(show(50, y, place))
        out.append(show(50 + width("4th") + 15, y, name))
        out.append(show(200, y, "38"))
        out.append(show(230, y, best))
        out.append(show(230 + width(best) + 8, y, share))
    # Labels ending in a digit, values a column apart.
    y -= 40
    for label, a, b in [("Student 1", "4.5", "3.5"), ("Week 1", "2.5", "1.5"), ("Q1", "7.5", "6.5")]:
        y -= 14
        out.append(show(50, y, label))
        out.append(show(150, y, a))
        out.append(show(250, y, b))
    # Prose: its word gaps fall nowhere in line.
    y -= 40
    for line in ["The 3rd season of the league ran from", "August to May, with twenty clubs and",
                 "a final table settled on the 21st day."]:
        y -= 14
        out.append(show(50, y, line))
    # A ruled grid: each cell's text one run, its parts set two spaces apart.
    y -= 40
    edges = [50, 200, 320, 440]
    rows = [("Phone", "Amount", "Lot"), ("555  0123  4567", "10,000  (1)", "12  500"),
            ("555  0199  2100", "8,250  (2)", "7  300")]
    top = y + 12
    bottom = top - 16 * len(rows)
    lines = ["0.5 w"]
    for x in edges:
        lines.append("%g %g m %g %g l S" % (x, top, x, bottom))
    for k in range(len(rows) + 1):
        lines.append("%g %g m %g %g l S" % (edges[0], top - 16 * k, edges[-1], top - 16 * k))
    out.append(" ".join(lines))
    for row in rows:
        for x, text in zip(edges, row):
            out.append(show(x + 4, y, text))
        y -= 16
    return "\n".join(out)


def pdf(stream):
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    ]
    out = "%PDF-1.4\n"
    offsets = []
    for n, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += "%d 0 obj\n%s\nendobj\n" % (n, body)
    xref = len(out)
    out += "xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += "".join("%010d 00000 n \n" % o for o in offsets)
    out += "trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out.encode("latin-1")


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(pdf(content()))
