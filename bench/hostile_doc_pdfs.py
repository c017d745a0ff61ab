#!/usr/bin/env python3
"""Writes small PDFs whose annotations, outlines, actions, name trees and
functions make a reader work in proportion to a count the file gives, to
check that the work stays bounded:

  annots-shared-4k-pages.pdf   4,000 pages sharing one /Annots array of
                               100,000 references to one Link annotation
  outline-shared-actions.pdf   5,000 outline items naming one action whose
                               /Next array lists 20,000 actions
  names-same-key-200k.pdf      an /EmbeddedFiles name tree of 200,000 pairs
                               under one key
  attachments-shared-64.pdf    64 file-attachment annotations on one page
                               naming one embedded file that inflates to
                               64 MiB
  shadings-50k-drawn.pdf       a page whose resources name 50,000
                               shadings, drawing the last 200,000 times
  function-fanout-invalid.pdf  a shading whose function is a chain of eight
                               objects of an unknown type, each listing the
                               next 256 times under /Functions
  ve-self-and.pdf              an image whose /OC membership dictionary's
                               /VE expression is [/And 7 0 R 7 0 R] in
                               object 7 itself (2^32 evaluations)
  font-dict-repeat-1m.pdf      200 pages sharing one /Font dictionary that
                               repeats a key 10^6 times before the font
                               the text selects
  xobject-dict-300-forms.pdf   a page drawing 300 forms that all name one
                               XObject dictionary of 300,000 entries
  annots-shared-200k-2000p.pdf 2,000 pages sharing one /Annots array of
                               200,000 references to one Link annotation
  annots-shared-1m-5000p.pdf   5,000 pages sharing one /Annots array of
                               10^6 references
  resources-20mib-60p.pdf      a valid file: 60 pages of one line of text
                               each, sharing one resource dictionary that
                               parses to about 20 MiB (a marked-content
                               property list of 290,000 numbers beside its
                               font)
  fonts-100k-one-page.pdf      one page whose resources name 100,000
                               distinct simple fonts (Type1 and TrueType
                               with /Widths, some with a /Differences
                               encoding or a ToUnicode map) and whose text
                               selects 10,000 of them
  fonts-40k-one-page.pdf       the same with 40,000 fonts, 10,000 of them
                               shown (the tests' sweep)

Objects other than the catalog lie in Flate object streams, so each file
stays a few kilobytes and the document's work bound (which grows with the
file's size) stays small.

Usage: hostile_doc_pdfs.py OUT_DIR [NAME ...]
"""
import os
import sys
import zlib


class Pdf:
    """Numbered objects; packed ones go to Flate object streams of up to
    `per_stream` members, written with a cross-reference stream."""

    def __init__(self, per_stream=5000):
        self.plain = {}
        self.packed = {}
        self.per_stream = per_stream

    def obj(self, num, body, packed=True):
        (self.packed if packed else self.plain)[num] = body

    def stream(self, num, data, extra=b"", deflate=True):
        if deflate:
            data = zlib.compress(data, 9)
            extra += b" /Filter /FlateDecode"
        self.plain[num] = b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"

    def build(self, root=1):
        out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        where = {}
        top = max(list(self.plain) + list(self.packed))
        next_num = top + 1
        members = sorted(self.packed.items())
        streams = []
        for start in range(0, len(members), self.per_stream):
            group = members[start:start + self.per_stream]
            table = b""
            bodies = b""
            for idx, (num, body) in enumerate(group):
                table += b"%d %d " % (num, len(bodies))
                bodies += body + b"\n"
                where[num] = (next_num, idx)
            data = zlib.compress(table + bodies, 9)
            streams.append((next_num, b"<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\nstream\n"
                            % (len(group), len(table), len(data)) + data + b"\nendstream"))
            next_num += 1
        for num, body in sorted(self.plain.items()) + streams:
            offsets[num] = len(out)
            out += b"%d 0 obj\n" % num + body + b"\nendobj\n"
        xref_num = next_num
        size = xref_num + 1
        rows = bytearray()
        for n in range(size):
            if n in offsets:
                rows += bytes([1]) + offsets[n].to_bytes(4, "big") + (0).to_bytes(2, "big")
            elif n in where:
                s, i = where[n]
                rows += bytes([2]) + s.to_bytes(4, "big") + i.to_bytes(2, "big")
            elif n == xref_num:
                rows += bytes([1]) + len(out).to_bytes(4, "big") + (0).to_bytes(2, "big")
            else:
                rows += bytes([0]) + (0).to_bytes(4, "big") + (65535 if n == 0 else 0).to_bytes(2, "big")
        xref_at = len(out)
        data = zlib.compress(bytes(rows), 9)
        out += (b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root %d 0 R /Filter /FlateDecode /Length %d >>\n"
                b"stream\n" % (xref_num, size, root, len(data)) + data + b"\nendstream\nendobj\n")
        out += b"startxref\n%d\n%%%%EOF\n" % xref_at
        return bytes(out)


CONTENT = b"BT /F1 10 Tf 72 700 Td (cell) Tj ET 50 650 m 300 650 l S"
FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def pages_tree(pdf, first, count, page_extra):
    """Pages node 2 over `count` pages numbered from `first`; font 3,
    content 4."""
    kids = b" ".join(b"%d 0 R" % (first + i) for i in range(count))
    pdf.obj(2, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (count, kids))
    pdf.obj(3, FONT)
    pdf.stream(4, CONTENT)
    for i in range(count):
        pdf.obj(first + i, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                b" /Resources << /Font << /F1 3 0 R >> >>" + page_extra + b" >>")


def outline_shared_actions():
    pdf = Pdf()
    items = 5000
    first = 1000
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R >>", packed=False)
    pages_tree(pdf, 10, 1, b"")
    pdf.obj(7, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>" % (first, first + items - 1, items))
    # Action 8 lists 20,000 actions 50000.. as its /Next.
    actions = 20000
    pdf.obj(8, b"<< /S /URI /URI (a) /Next [" + b" ".join(b"%d 0 R" % (50000 + i) for i in range(actions)) + b"] >>")
    for i in range(actions):
        pdf.obj(50000 + i, b"<< /S /URI /URI (b) >>")
    for i in range(items):
        prev = b" /Prev %d 0 R" % (first + i - 1) if i > 0 else b""
        nxt = b" /Next %d 0 R" % (first + i + 1) if i + 1 < items else b""
        pdf.obj(first + i, b"<< /Title (t) /Parent 7 0 R /A 8 0 R%s%s >>" % (prev, nxt))
    return pdf.build()


def names_same_key():
    pdf = Pdf()
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R /Names 5 0 R >>", packed=False)
    pages_tree(pdf, 10, 1, b"")
    pdf.obj(5, b"<< /EmbeddedFiles 6 0 R >>")
    pdf.obj(6, b"<< /Names [" + b"(a) 7 0 R " * 200000 + b"] >>")
    pdf.obj(7, b"<< /Type /Filespec /F (a.txt) >>")
    return pdf.build()


def attachments_shared():
    pdf = Pdf()
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>", packed=False)
    annots = b" ".join(b"%d 0 R" % (100 + i) for i in range(64))
    pdf.obj(2, b"<< /Type /Pages /Count 1 /Kids [10 0 R] >>")
    pdf.obj(3, FONT)
    pdf.stream(4, CONTENT)
    pdf.obj(10, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
            b" /Resources << /Font << /F1 3 0 R >> >> /Annots [" + annots + b"] >>")
    pdf.obj(5, b"<< /Type /Filespec /F (big.bin) /EF << /F 6 0 R >> >>")
    pdf.stream(6, bytes(64 << 20), b" /Type /EmbeddedFile")
    for i in range(64):
        pdf.obj(100 + i, b"<< /Type /Annot /Subtype /FileAttachment /Rect [%d 10 %d 20] /FS 5 0 R >>"
                % (10 * i, 10 * i + 8))
    return pdf.build()


def shadings_drawn():
    pdf = Pdf()
    count = 50000
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>", packed=False)
    pdf.obj(2, b"<< /Type /Pages /Count 1 /Kids [10 0 R] >>")
    pdf.obj(3, FONT)
    pdf.obj(6, b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>")
    pdf.obj(5, b"<< " + b" ".join(b"/S%d << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 1 0] /Function 6 0 R >>"
                                  % i for i in range(count)) + b" >>")
    pdf.stream(4, (b"/S%d sh " % (count - 1)) * 200000 + CONTENT)
    pdf.obj(10, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
            b" /Resources << /Font << /F1 3 0 R >> /Shading 5 0 R >> >>")
    return pdf.build()


def function_fanout_invalid():
    pdf = Pdf()
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>", packed=False)
    kids = b"<< /Type /Pages /Count 1 /Kids [10 0 R] >>"
    pdf.obj(2, kids)
    pdf.obj(3, FONT)
    pdf.stream(4, b"/Sh1 sh " + CONTENT)
    pdf.obj(10, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
            b" /Resources << /Font << /F1 3 0 R >> /Shading << /Sh1 5 0 R >> >> >>")
    pdf.obj(5, b"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function 20 0 R >>")
    for level in range(8):
        nxt = b"%d 0 R " % (21 + level)
        pdf.obj(20 + level, b"<< /FunctionType 7 /Domain [0 1] /Functions [" + nxt * 256 + b"] >>")
    pdf.obj(28, b"<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [1 1 1] /N 1 >>")
    return pdf.build()


def ve_self_and():
    pdf = Pdf()
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [9 0 R] /D << /ON [9 0 R] >> >> >>",
            packed=False)
    pdf.obj(2, b"<< /Type /Pages /Count 1 /Kids [10 0 R] >>")
    pdf.obj(3, FONT)
    pdf.obj(7, b"[/And 7 0 R 7 0 R]")
    pdf.obj(8, b"<< /Type /OCMD /VE 7 0 R >>")
    pdf.obj(9, b"<< /Type /OCG /Name (g) >>")
    pdf.stream(11, b"\x80", b" /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray"
               b" /BitsPerComponent 8 /OC 8 0 R", deflate=False)
    pdf.stream(4, b"q 10 0 0 10 0 0 cm /Im0 Do Q " + CONTENT)
    pdf.obj(10, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
            b" /Resources << /Font << /F1 3 0 R >> /XObject << /Im0 11 0 R >> >> >>")
    return pdf.build()


def catalog_and_kids(pdf, pages, extra=b""):
    """Catalog 1 and Pages 2 over `pages` pages numbered from 100."""
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>", packed=False)
    kids = b" ".join(b"%d 0 R" % (100 + i) for i in range(pages))
    pdf.obj(2, b"<< /Type /Pages /Count %d /Kids [%s]%s >>" % (pages, kids, extra))


def shared_font_dict():
    pdf = Pdf()
    pages = 200
    catalog_and_kids(pdf, pages)
    pdf.obj(3, FONT)
    pdf.stream(4, CONTENT)
    pdf.obj(6, b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
    pdf.obj(5, b"<< " + b"/F0 6 0 R " * 1000000 + b"/F1 3 0 R >>")
    for i in range(pages):
        pdf.obj(100 + i, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                b" /Resources << /Font 5 0 R >> >>")
    return pdf.build()


def xobject_dict_forms():
    pdf = Pdf()
    forms = 300
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>", packed=False)
    pdf.obj(2, b"<< /Type /Pages /Count 1 /Kids [10 0 R] >>")
    pdf.obj(3, FONT)
    names = b" ".join(b"/X%d %d 0 R" % (i, 100 + i) for i in range(forms))
    pdf.obj(5, b"<< " + b"/Pad 3 0 R " * 300000 + names + b" >>")
    pdf.stream(4, b"".join(b"/X%d Do " % i for i in range(forms)) + CONTENT)
    pdf.obj(10, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
            b" /Resources << /Font << /F1 3 0 R >> /XObject 5 0 R >> >>")
    for i in range(forms):
        pdf.stream(100 + i, b"BT /F1 8 Tf %d %d Td (f%d) Tj ET" % (20 + (i % 10) * 55, 40 + (i // 10) * 22, i),
                   b" /Type /XObject /Subtype /Form /BBox [0 0 612 792]"
                   b" /Resources << /Font << /F1 3 0 R >> /XObject 5 0 R >>")
    return pdf.build()


def annots_shared_many(refs, pages):
    def build():
        pdf = Pdf()
        catalog_and_kids(pdf, pages, b" /MediaBox [0 0 612 792]")
        pdf.obj(5, b"[" + b"6 0 R " * refs + b"]")
        pdf.obj(6, b"<< /Type /Annot /Subtype /Link /Rect [10 10 20 20] /Border [0 0 0] >>")
        for i in range(pages):
            pdf.obj(100 + i, b"<< /Type /Page /Parent 2 0 R /Annots 5 0 R >>")
        return pdf.build()
    return build


def shared_large_resources():
    pdf = Pdf()
    pages = 60
    catalog_and_kids(pdf, pages)
    pdf.obj(3, FONT)
    pdf.obj(5, b"<< /Font << /F1 3 0 R >> /Properties << /P0 << /Values [" + b"0 " * 290000 + b"] >> >> >>")
    for i in range(pages):
        pdf.stream(1000 + i, b"BT /F1 12 Tf 72 700 Td (page %d of the shared resources) Tj ET" % (i + 1))
        pdf.obj(100 + i, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R"
                b" /Resources 5 0 R >>" % (1000 + i))
    return pdf.build()


def many_fonts(count=100000, shown=10000):
    pdf = Pdf()
    pdf.obj(1, b"<< /Type /Catalog /Pages 2 0 R >>", packed=False)
    pdf.obj(2, b"<< /Type /Pages /Count 1 /Kids [3 0 R] >>")
    first = 100
    names = b" ".join(b"/F%d %d 0 R" % (i, first + i) for i in range(count))
    pdf.obj(5, b"<< /Font << " + names + b" >> >>")
    tounicode = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                 b"1 begincodespacerange <00> <FF> endcodespacerange\n"
                 b"1 beginbfrange <20> <7E> <0020> endbfrange\nendcmap end end\n")
    pdf.stream(6, tounicode)
    widths = b" ".join(b"%d" % (250 + (c * 37) % 500) for c in range(95))
    for i in range(count):
        subtype = b"TrueType" if i % 2 else b"Type1"
        extra = b""
        if i % 3 == 1:
            extra += b" /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /B /A 97 /b /a] >>"
        elif i % 3 == 2:
            extra += b" /Encoding /MacRomanEncoding"
        if i % 5 == 0:
            extra += b" /ToUnicode 6 0 R"
        pdf.obj(first + i, b"<< /Type /Font /Subtype /%s /BaseFont /Face%d /FirstChar 32 /LastChar 126"
                b" /Widths [%s]%s >>" % (subtype, i, widths, extra))
    step = count // shown
    lines = []
    for n in range(shown):
        lines.append(b"BT /F%d 8 Tf %d %d Td (w%d) Tj ET" % (n * step, 20 + (n % 100) * 60, 1980 - (n // 100) * 9, n))
    pdf.stream(4, b"\n".join(lines))
    pdf.obj(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 6040 2000] /Contents 4 0 R /Resources 5 0 R >>")
    return pdf.build()


FILES = {
    "annots-shared-4k-pages.pdf": annots_shared_many(100000, 4000),
    "outline-shared-actions.pdf": outline_shared_actions,
    "names-same-key-200k.pdf": names_same_key,
    "attachments-shared-64.pdf": attachments_shared,
    "shadings-50k-drawn.pdf": shadings_drawn,
    "function-fanout-invalid.pdf": function_fanout_invalid,
    "ve-self-and.pdf": ve_self_and,
    "font-dict-repeat-1m.pdf": shared_font_dict,
    "xobject-dict-300-forms.pdf": xobject_dict_forms,
    "annots-shared-200k-2000p.pdf": annots_shared_many(200000, 2000),
    "annots-shared-1m-5000p.pdf": annots_shared_many(1000000, 5000),
    "resources-20mib-60p.pdf": shared_large_resources,
    "fonts-100k-one-page.pdf": many_fonts,
    "fonts-40k-one-page.pdf": lambda: many_fonts(40000, 10000),
}


def main():
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name in sys.argv[2:] or FILES:
        data = FILES[name]()
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
        print("%s %d bytes" % (name, len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
