#!/usr/bin/env python3
"""Writes small PDFs whose fonts, CMaps and forms make a reader work in
proportion to a count the file gives, to check that it does not:

  codespace-100k-ranges.pdf   a Type0 font whose embedded CMap holds 100,000
                              three-byte code-space ranges, showing 60,000 codes
  codespace-4byte-prefix-100k.pdf  the same with 100,000 four-byte ranges of
                              one three-byte prefix, showing 60,000 codes of that
                              prefix that no range holds
  shared-cmap-tounicode-16.pdf  16 fonts naming one embedded CMap and one
                              ToUnicode CMap of 200,000 mappings each
  form-redraw-50k.pdf         a form with 2,000 ExtGStates drawn 50,000 times
  fontfile-bomb-shared-16.pdf  16 TrueType fonts whose descriptors name one
                              FontFile2 stream that inflates to 64 MiB

Usage: hostile_font_pdfs.py OUT_DIR
"""
import os
import sys
import zlib


def pdf(objects, root=1):
    """objects: list of bytes bodies, numbered from 1."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, root, xref)
    return bytes(out)


def stream(data, extra=b"", deflate=True):
    if deflate:
        data = zlib.compress(data, 9)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def page_doc(resources, content, rest):
    """Catalog 1, Pages 2, Page 3, content 4, then rest from 5."""
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                b" /Contents 4 0 R >>",
                stream(content)] + rest)


def codespace():
    ranges = b"".join(b"<01%04X> <01%04X>\n" % (n & 0xFFFF, n & 0xFFFF) for n in range(100000))
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"/CMapName /Many-H def\n")
    for at in range(0, len(ranges.splitlines()), 100):
        block = b"\n".join(ranges.splitlines()[at:at + 100])
        cmap += b"100 begincodespacerange\n" + block + b"\nendcodespacerange\n"
    cmap += b"1 begincidrange <010000> <01FFFF> 1 endcidrange\nendcmap\nend end\n"
    shown = bytes(b for n in range(60000) for b in (0x02, (n >> 8) & 0xFF, n & 0xFF))
    content = b"BT /F1 10 Tf 72 700 Td <" + shown.hex().encode() + b"> Tj ET"
    return page_doc(b"<< /Font << /F1 5 0 R >> >>", content, [
        b"<< /Type /Font /Subtype /Type0 /BaseFont /Many /Encoding 6 0 R /DescendantFonts [7 0 R] >>",
        stream(cmap, b" /Type /CMap /CMapName /Many-H"),
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Many /CIDSystemInfo << /Registry (Adobe)"
        b" /Ordering (Identity) /Supplement 0 >> /DW 500 >>"])


def codespace_prefix():
    ranges = [b"<010203%02X> <010203%02X>" % (2 * (n % 128), 2 * (n % 128)) for n in range(100000)]
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            b"/CMapName /Prefix-H def\n")
    for at in range(0, len(ranges), 100):
        cmap += b"100 begincodespacerange\n" + b"\n".join(ranges[at:at + 100]) + b"\nendcodespacerange\n"
    cmap += b"1 begincidrange <01020300> <010203FF> 1 endcidrange\nendcmap\nend end\n"
    shown = bytes(b for n in range(60000) for b in (0x01, 0x02, 0x03, (2 * n + 1) & 0xFF))
    content = b"BT /F1 10 Tf 72 700 Td <" + shown.hex().encode() + b"> Tj ET"
    return page_doc(b"<< /Font << /F1 5 0 R >> >>", content, [
        b"<< /Type /Font /Subtype /Type0 /BaseFont /Prefix /Encoding 6 0 R /DescendantFonts [7 0 R] >>",
        stream(cmap, b" /Type /CMap /CMapName /Prefix-H"),
        b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Prefix /CIDSystemInfo << /Registry (Adobe)"
        b" /Ordering (Identity) /Supplement 0 >> /DW 500 >>"])


def shared_cmaps():
    chars = b"".join(b"<%04X> <%04X>\n" % (n, 0x4E00 + n % 20000) for n in range(65536))
    lines = chars.splitlines()
    tounicode = b"begincmap\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    for at in range(0, len(lines), 100):
        tounicode += b"%d beginbfchar\n" % len(lines[at:at + 100]) + b"\n".join(lines[at:at + 100]) + b"\nendbfchar\n"
    tounicode += b"endcmap\n"
    cids = b"".join(b"<%04X> %d\n" % (n, n + 1) for n in range(65536))
    clines = cids.splitlines()
    cmap = b"begincmap\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    for at in range(0, len(clines), 100):
        cmap += b"%d begincidchar\n" % len(clines[at:at + 100]) + b"\n".join(clines[at:at + 100]) + b"\nendcidchar\n"
    cmap += b"endcmap\n"
    fonts = b" ".join(b"/F%d %d 0 R" % (i, 8 + i) for i in range(16))
    content = b"".join(b"BT /F%d 10 Tf 72 %d Td <00410042> Tj ET\n" % (i, 700 - 20 * i) for i in range(16))
    rest = [stream(cmap, b" /Type /CMap /CMapName /Shared-H"), stream(tounicode),
            b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Shared /CIDSystemInfo << /Registry (Adobe)"
            b" /Ordering (Identity) /Supplement 0 >> >>"]
    rest += [b"<< /Type /Font /Subtype /Type0 /BaseFont /Shared%d /Encoding 5 0 R /ToUnicode 6 0 R"
             b" /DescendantFonts [7 0 R] >>" % i for i in range(16)]
    return page_doc(b"<< /Font << " + fonts + b" >> >>", content, rest)


def form_redraw():
    states = b"".join(b" /G%d << /CA 0.5 >>" % i for i in range(2000))
    form = stream(b"/G1999 gs 0 0 10 10 re S",
                  b" /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /ExtGState <<" + states +
                  b" >> >>")
    return page_doc(b"<< /XObject << /Fm1 5 0 R >> >>", b"/Fm1 Do\n" * 50000, [form])


def shared_program():
    program = stream(b"\0" * (64 << 20), b" /Length1 %d" % (64 << 20))
    fonts = b" ".join(b"/F%d %d 0 R" % (i, 7 + i) for i in range(16))
    content = b"".join(b"BT /F%d 10 Tf 72 %d Td (AB) Tj ET\n" % (i, 700 - 20 * i) for i in range(16))
    rest = [b"<< /Type /FontDescriptor /FontName /Shared /Flags 32 /FontBBox [0 0 1000 1000]"
            b" /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 6 0 R >>",
            program]
    rest += [b"<< /Type /Font /Subtype /TrueType /BaseFont /Shared%d /FirstChar 65 /LastChar 66"
             b" /Widths [500 500] /Encoding /WinAnsiEncoding /FontDescriptor 5 0 R >>" % i for i in range(16)]
    return page_doc(b"<< /Font << " + fonts + b" >> >>", content, rest)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (("codespace-100k-ranges.pdf", codespace),
                       ("codespace-4byte-prefix-100k.pdf", codespace_prefix),
                       ("shared-cmap-tounicode-16.pdf", shared_cmaps),
                       ("form-redraw-50k.pdf", form_redraw),
                       ("fontfile-bomb-shared-16.pdf", shared_program)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
