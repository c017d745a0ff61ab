#!/usr/bin/python3
"""Writes a PDF of ruled number grids: every page a table of ROWS x COLUMNS
numbers with a ruling around every cell, in Helvetica.

Usage: ruled_grid_pdf.py OUTPUT PAGES [ROWS COLUMNS [PAGE_WIDTH PAGE_HEIGHT]]
"""
import sys


def page_content(page, rows, columns, width, height):
    margin = 18.0
    cell_w = (width - 2 * margin) / columns
    cell_h = (height - 2 * margin) / rows
    size = max(2.0, min(8.0, cell_h * 0.6, cell_w / 6.0))
    top = height - margin
    out = ["0.5 w"]
    for r in range(rows + 1):
        y = top - r * cell_h
        out.append("%.2f %.2f m %.2f %.2f l S" % (margin, y, width - margin, y))
    for c in range(columns + 1):
        x = margin + c * cell_w
        out.append("%.2f %.2f m %.2f %.2f l S" % (x, top, x, top - rows * cell_h))
    out.append("BT /F1 %.2f Tf" % size)
    for r in range(rows):
        y = top - (r + 1) * cell_h + (cell_h - size) / 2 + size * 0.2
        for c in range(columns):
            value = ((page * 7919 + r * 104729 + c * 1299709) % 999983) / 100.0
            text = "%.2f" % value
            x = margin + c * cell_w + 2.0
            out.append("1 0 0 1 %.2f %.2f Tm (%s) Tj" % (x, y, text))
    out.append("ET")
    return "\n".join(out).encode()


def write_pdf(path, pages, rows, columns, width, height):
    objects = {}
    font_id = 3
    objects[font_id] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    kids = []
    next_id = 4
    for p in range(pages):
        content = page_content(p, rows, columns, width, height)
        page_id, content_id = next_id, next_id + 1
        next_id += 2
        objects[content_id] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
        objects[page_id] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %g %g] /Contents %d 0 R "
                            b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (width, height, content_id, font_id))
        kids.append(page_id)
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[2] = (b"<< /Type /Pages /Count %d /Kids [" % pages + b" ".join(b"%d 0 R" % k for k in kids) + b"] >>")
    with open(path, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for number in sorted(objects):
            offsets[number] = f.tell()
            f.write(b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n")
        xref = f.tell()
        count = max(objects) + 1
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
        for number in range(1, count):
            f.write(b"%010d 00000 n \n" % offsets[number])
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref))


def main():
    args = sys.argv[1:]
    if len(args) not in (2, 4, 6):
        sys.exit(__doc__)
    path, pages = args[0], int(args[1])
    rows, columns = (int(args[2]), int(args[3])) if len(args) >= 4 else (60, 12)
    width, height = (float(args[4]), float(args[5])) if len(args) == 6 else (612.0, 792.0)
    write_pdf(path, pages, rows, columns, width, height)


if __name__ == "__main__":
    main()
