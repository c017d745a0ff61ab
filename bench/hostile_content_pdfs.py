#!/usr/bin/env python3
"""Writes small PDFs whose resources and images make page content work in
proportion to a count the file gives, to check that it does not:

  extgstate-shared-forms.pdf   60 forms sharing one Resources object whose
                               ExtGState dictionary holds 2,000 states
  pattern-shared-forms.pdf     60 forms sharing one Resources object whose
                               Pattern dictionary names one pattern 2,000 times
  jbig2-redraw-striped.pdf     a JBIG2 image of unknown page height (so even
                               its size needs a decode) that decodes 16 million
                               pixels and then fails, drawn 200 times
  form-bomb-distinct-16.pdf    a page drawing 16 forms, each with its own
                               content of 255 MiB of white space through
                               Flate, then RunLength

Usage: hostile_content_pdfs.py OUT_DIR
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from hostile_font_pdfs import pdf, stream  # noqa: E402

FORMS = 60
ENTRIES = 2000


def forms_sharing(resources_body, first_free):
    """Catalog 1, Pages 2, Page 3, content 4, shared Resources 5, then
    resources_body's objects from 6, then the forms."""
    forms = []
    names = b""
    for i in range(FORMS):
        number = first_free + i
        names += b" /F%d %d 0 R" % (i, number)
        forms.append(stream(b"0 0 10 10 re S", b" /Type /XObject /Subtype /Form /BBox [0 0 100 100]"
                            b" /Resources 5 0 R", deflate=False))
    content = b"".join(b"/F%d Do\n" % i for i in range(FORMS))
    return [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject <<" + names +
            b" >> >> /Contents 4 0 R >>",
            stream(content)] + resources_body + forms


def extgstate_forms():
    states = b"".join(b" /G%d << /LW 1 >>" % i for i in range(ENTRIES))
    return pdf(forms_sharing([b"<< /ExtGState 6 0 R >>", b"<<" + states + b" >>"], 7))


def pattern_forms():
    names = b"".join(b" /P%d 7 0 R" % i for i in range(ENTRIES))
    shading = b"<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0]" \
              b" /Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >> >>"
    return pdf(forms_sharing([b"<< /Pattern 6 0 R >>", b"<<" + names + b" >>", shading], 8))


def jbig2_segment(number, kind, data, page=1):
    """A segment header (no referred segments) and its data."""
    return struct.pack(">IBBBI", number, kind, 0, page, len(data)) + data


def jbig2_region(width, height):
    """An immediate generic region (template 0, nominal adaptive pixels)
    whose few coded bytes decode every pixel: arithmetic data read past its
    end still decodes."""
    info = struct.pack(">IIIIB", width, height, 0, 0, 0)
    return info + bytes([0, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE]) + b"\x00" * 16


def jbig2_redraw():
    width = 4000
    page_info = struct.pack(">IIIIBH", width, 0xFFFFFFFF, 0, 0, 0, 0x8000 | 0x7FFF)
    data = (jbig2_segment(0, 48, page_info) + jbig2_segment(1, 38, jbig2_region(width, 4000)) +
            jbig2_segment(2, 38, jbig2_region(width, 16000)))
    image = stream(data, b" /Type /XObject /Subtype /Image /Width %d /Height 4000 /ColorSpace /DeviceGray"
                   b" /BitsPerComponent 1 /Filter /JBIG2Decode" % width, deflate=False)
    content = b"q 100 0 0 100 0 0 cm /Im1 Do Q\n" * 200
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im1 5 0 R >>"
                b" >> /Contents 4 0 R >>",
                stream(content), image])


def form_bombs(count=16):
    """Catalog 1, Pages 2, Page 3, content 4, then the forms."""
    cell = zlib.compress(b"\x81 " * ((255 << 20) // 128) + b"\x80", 9)
    forms = [b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Length %d"
             b" /Filter [/FlateDecode /RunLengthDecode] >>\nstream\n" % len(cell) + cell + b"\nendstream"
             for _ in range(count)]
    names = b"".join(b" /X%d %d 0 R" % (i, 5 + i) for i in range(count))
    content = b"".join(b"/X%d Do\n" % i for i in range(count))
    return pdf([b"<< /Type /Catalog /Pages 2 0 R >>",
                b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject <<" + names +
                b" >> >> /Contents 4 0 R >>",
                stream(content, deflate=False)] + forms)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (("extgstate-shared-forms.pdf", extgstate_forms),
                       ("pattern-shared-forms.pdf", pattern_forms),
                       ("jbig2-redraw-striped.pdf", jbig2_redraw),
                       ("form-bomb-distinct-16.pdf", form_bombs)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
