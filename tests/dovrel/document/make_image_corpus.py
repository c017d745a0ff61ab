#!/usr/bin/python3
"""Regenerates image_corpus.inc and image_corpus_samples.bin: the expected
pixels of every image poppler's pdfimages lists for the corpus files with
image XObjects. Needs poppler-utils (pdfimages) and qpdf; CI never runs it.

For each listed image (a smask row belongs to the image before it and
becomes its alpha) one row is written:
  {path, page, width, height, form, compare, crc32, sample offset, grid w, grid h}
form: "rgb" (top-down red-green-blue), "rgba" (with the smask as alpha) or
"cmyk" (ink amounts, 255 full ink).
compare: "size" (pdfimages cannot decode it: the size alone), "exact"
(CRC-32 of the whole picture in that form), "near" (grid
samples, each channel at most 2 apart) or "lossy" (grid samples; the
library re-encodes these as JPEG at quality 80: mean difference at most 6
and 99th percentile at most 32 per channel).
The grid samples (at most 64 x 64 pixels, the pixel at the centre of each
cell) are stored zlib-compressed in image_corpus_samples.bin.

Usage: make_image_corpus.py [corpus-dir]
"""

import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

FILES = [
    "robustness/filter-dct/cmyk-image.pdf", "robustness/filter-dct/cmykjpeg.pdf",
    "robustness/filter-dct/grayscale-image.pdf", "robustness/filter-dct/image-streams-small.pdf",
    "robustness/filter-dct/jpeg-qstream.pdf", "robustness/filter-dct/large_jpeg_downscale.pdf",
    "robustness/filter-dct/pdflatex-image.pdf", "robustness/filter-jpx/bug_jpx.pdf",
    "robustness/filter-jpx/issue12213.pdf", "robustness/filter-jpx/issue19326.pdf",
    "robustness/filter-jpx/issue5475.pdf", "robustness/filter-jpx/jp2k-resetprob.pdf",
    "robustness/encrypted/encrypted-with-images.pdf",
    "tables/icdar2013/eu-001.pdf", "tables/icdar2013/eu-002.pdf", "tables/icdar2013/eu-009a.pdf",
    "tables/icdar2013/eu-011.pdf", "tables/icdar2013/eu-012.pdf", "tables/icdar2013/eu-021.pdf",
    "tables/icdar2013/eu-023.pdf", "tables/icdar2013/eu-024.pdf", "tables/icdar2013/us-030.pdf",
    "tables/tabula-java/argentina_diputados_voting_record.pdf",
    # JBIG2 pages of generic, refinement and halftone regions (pdfimages shows noise in
    # bitmap-refine-tpgron.pdf: its own test settles it).
    "robustness/filter-jbig2/bitmap-composite-and-xnor.pdf", "robustness/filter-jbig2/bitmap-composite-or-xor-replace.pdf",
    "robustness/filter-jbig2/bitmap-customat.pdf", "robustness/filter-jbig2/bitmap-template3.pdf",
    "robustness/filter-jbig2/bitmap-p32-eof.pdf", "robustness/filter-jbig2/bitmap-randomaccess.pdf",
    "robustness/filter-jbig2/bitmap-stripe.pdf", "robustness/filter-jbig2/bitmap-stripe-initially-unknown-height.pdf",
    "robustness/filter-jbig2/bitmap-refine.pdf", "robustness/filter-jbig2/bitmap-halftone.pdf",
    "robustness/filter-jbig2/bitmap-halftone-grid.pdf", "robustness/filter-jbig2/bitmap-mmr.pdf",
    "robustness/filter-jbig2/bitmap-halftone-10bpp-mmr.pdf",
    "robustness/filter-jbig2/jbig2_file_header.pdf",
    # Symbol dictionaries and text regions, where pdfimages reads them right
    # (the others are checked at the decoder, tests/dovrel/decode/jbig2).
    "robustness/filter-jbig2/bitmap-symbol.pdf", "robustness/filter-jbig2/bitmap-symbol-textrefine.pdf",
    "robustness/filter-jbig2/bitmap-symbol-texttranspose.pdf",
    "robustness/filter-jbig2/bitmap-symbol-texthuffrefine.pdf", "robustness/filter-jbig2/issue20439.pdf",
    "robustness/filter-jbig2/jbig2_symbol_offset.pdf",
    # Inline images ("[inline]" rows, no object): lines drawn as 1-pixel-high
    # Indexed images, an image between text objects, RGB Flate, DCT and grey.
    "tables/icdar2013/us-011a.pdf", "robustness/structure/tokens.pdf",
    "robustness/damaged/damaged-inline-image.pdf",
    # LZW data in a filter array (/EarlyChange 1 by default).
    "robustness/filter-lzw/issue-301.pdf",
]

# JBIG2 streams that neither pdfimages nor mutool decode: the picture is the
# one Debian's jbig2dec gives for the raw stream (needs jbig2dec).
JBIG2DEC = {"robustness/filter-jbig2/jbig2_file_header.pdf"}

# Images whose pixels cannot match exactly, and why.
NEAR = {
    # 16-bit samples: pdfimages rounds to 8 bits, the library keeps the high byte.
    ("robustness/filter-jpx/issue19326.pdf", 1, 0),
    # Indexed over ICCBased: the library takes the palette through the
    # profile, pdfimages gives the table's values as they stand.
    ("robustness/filter-jpx/issue12213.pdf", 1, 0),
    ("tables/icdar2013/eu-009a.pdf", 1, 0),
    # Inline Indexed over ICCBased lines, the same reason.
    ("tables/icdar2013/us-011a.pdf", 1, 0), ("tables/icdar2013/us-011a.pdf", 1, 1),
    ("tables/icdar2013/us-011a.pdf", 2, 0), ("tables/icdar2013/us-011a.pdf", 2, 1),
    ("tables/icdar2013/us-011a.pdf", 3, 0),
}

# Images pdfimages cannot decode (it shows black): only their size is
# compared. Flate data of these lines inflate with zlib; poppler answers
# "Unknown compression method".
SIZE_ONLY = {
    ("tables/icdar2013/us-011a.pdf", 1, 1), ("tables/icdar2013/us-011a.pdf", 2, 1),
}

# Images the library drops where pdfimages shows a guess, and why.
DROPPED = {
    # Flate data damaged after 534 of 8,232 bytes ("invalid distance too far
    # back"): zlib stops there, poppler's own inflater goes on.
    ("robustness/damaged/damaged-inline-image.pdf", 1, 0),
}

GRID = 64


def run(args):
    return subprocess.run(args, check=True, capture_output=True).stdout


def read_pnm(path):
    data = open(path, "rb").read()
    fields, i = [], 0
    need = 3 if data[:2] == b"P4" else 4
    while len(fields) < need:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(data[i:j])
        i = j
    body = data[i + 1:]
    kind, w, h = fields[0], int(fields[1]), int(fields[2])
    if kind == b"P6":
        return w, h, 3, body[:w * h * 3]
    if kind == b"P5":
        return w, h, 1, body[:w * h]
    if kind == b"P4":  # 1 is black
        row = (w + 7) // 8
        out = bytearray(w * h)
        for y in range(h):
            bits = body[y * row:(y + 1) * row]
            for x in range(w):
                out[y * w + x] = 0 if (bits[x >> 3] >> (7 - (x & 7))) & 1 else 255
        return w, h, 1, bytes(out)
    raise ValueError("unexpected %s in %s" % (kind, path))


def read_tiff(path):
    """Uncompressed TIFF as pdfimages -tiff writes it."""
    data = open(path, "rb").read()
    e = "<" if data[:2] == b"II" else ">"
    at = struct.unpack(e + "I", data[4:8])[0]
    tags = {}
    for k in range(struct.unpack(e + "H", data[at:at + 2])[0]):
        tag, kind, count, value = struct.unpack(e + "HHII", data[at + 2 + 12 * k:at + 14 + 12 * k])
        size = {1: 1, 3: 2, 4: 4}.get(kind, 4)
        raw = data[at + 10 + 12 * k:at + 10 + 12 * k + count * size] if count * size <= 4 else \
            data[value:value + count * size]
        tags[tag] = struct.unpack(e + {1: "B", 3: "H", 4: "I"}.get(kind, "I") * count, raw)
    if tags.get(259, (1,))[0] != 1:
        raise ValueError("compressed TIFF " + path)
    w, h, spp = tags[256][0], tags[257][0], tags.get(277, (1,))[0]
    body = b"".join(data[o:o + c] for o, c in zip(tags[273], tags[279]))
    return w, h, spp, body[:w * h * spp]


def to_rgb(comps, px):
    if comps == 3:
        return px
    out = bytearray(len(px) * 3)
    out[0::3] = px
    out[1::3] = px
    out[2::3] = px
    return bytes(out)


def cmyk_entry_to_rgb(c, m, y, k):
    """The Indexed palette's CMYK formula, each channel truncated."""
    kk = k / 255.0
    return [max(0, int(255.0 * (1.0 - min(1.0, (x / 255.0) * (1.0 - kk) + kk)))) for x in (c, m, y)]


def indexed_cmyk_pixels(pdf, obj, w, h):
    """An Indexed image over DeviceCMYK, from qpdf's samples and lookup table:
    pdfimages turns CMYK into RGB by a formula of its own, by design."""
    text = run(["qpdf", "--show-object=%d" % obj, pdf]).decode("latin-1")
    match = re.search(r"/Indexed /DeviceCMYK \d+ <([0-9a-fA-F\s]+)>", text)
    if match is None:
        raise ValueError("no inline CMYK lookup table in object %d of %s" % (obj, pdf))
    table = bytes.fromhex(re.sub(r"\s", "", match.group(1)))
    indices = run(["qpdf", "--show-object=%d" % obj, "--filtered-stream-data", pdf])
    if len(indices) < w * h:
        raise ValueError("short samples in object %d of %s" % (obj, pdf))
    lut = [cmyk_entry_to_rgb(*table[4 * i:4 * i + 4]) if 4 * i + 4 <= len(table) else [0, 0, 0]
           for i in range(256)]
    return bytes(b for i in indices[:w * h] for b in lut[i])


def has_adobe_marker(jpeg):
    at = 2
    while at + 4 <= len(jpeg) and jpeg[at] == 0xFF:
        marker = jpeg[at + 1]
        length = (jpeg[at + 2] << 8) | jpeg[at + 3]
        if marker == 0xEE and jpeg[at + 4:at + 9] == b"Adobe":
            return True
        if marker == 0xDA:
            break
        at += 2 + length
    return False


def grid(w, h, channels, px):
    gw, gh = min(w, GRID), min(h, GRID)
    out = bytearray()
    for j in range(gh):
        y = (2 * j + 1) * h // (2 * gh)
        for i in range(gw):
            x = (2 * i + 1) * w // (2 * gw)
            at = (y * w + x) * channels
            out += px[at:at + channels]
    return gw, gh, bytes(out)


def picture(name):
    for ext in (".ppm", ".pgm", ".pbm"):
        if os.path.exists(name + ext):
            return name + ext
    raise ValueError("no picture for %s" % name)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(here, "../../corpus"))
    rows, samples = [], bytearray()
    with tempfile.TemporaryDirectory() as tmp:
        for path in FILES:
            pdf = os.path.join(corpus, path)
            if not os.path.isfile(pdf):
                rows.append("// %s: missing" % path)
                continue
            listing = [line.split() for line in run(["pdfimages", "-list", pdf]).decode().splitlines()[2:]]
            prefix = os.path.join(tmp, "%d" % len(rows))
            run(["pdfimages", "-p", pdf, prefix])
            run(["pdfimages", "-p", "-tiff", pdf, prefix + "t"])
            run(["pdfimages", "-p", "-all", pdf, prefix + "a"])
            images = []  # [row, pixels, form]
            per_page = {}
            for r in listing:
                page, num, kind, w, h, colour, enc = int(r[0]), int(r[1]), r[2], int(r[3]), int(r[4]), r[5], r[8]
                obj = int(r[10]) if r[10].isdigit() else 0  # 0: an inline image
                name = "%s-%03d-%03d" % (prefix, page, num)
                tiff = "%st-%03d-%03d.tif" % (prefix, page, num)
                native = "%sa-%03d-%03d" % (prefix, page, num)
                if kind == "smask":
                    base = images[-1]
                    _, _, ac, alpha = read_pnm(picture(name))
                    alpha = alpha[0::ac]
                    bw, bh = base[0]["w"], base[0]["h"]
                    if (w, h) != (bw, bh):  # nearest sample at the base's size
                        alpha = bytes(alpha[(y * h // bh) * w + x * w // bw] for y in range(bh) for x in range(bw))
                    rgba = bytearray(bw * bh * 4)
                    for c in range(3):
                        rgba[c::4] = base[1][c::3]
                    rgba[3::4] = alpha
                    base[1], base[2] = bytes(rgba), "rgba"
                    continue
                if kind != "image":
                    raise ValueError("%s: no comparison for a %s row" % (path, kind))
                index = per_page.get(page, 0)
                per_page[page] = index + 1
                if (path, page, index) in DROPPED:
                    continue
                info = {"page": page, "index": index, "w": w, "h": h, "colour": colour, "enc": enc}
                if colour == "cmyk":
                    # -tiff writes a CMYK image's samples as -all finds them:
                    # Flate data as they are, a JPEG's as libjpeg decodes it.
                    tw, th, tc, px = read_tiff(tiff)
                    adobe = enc == "jpeg" and has_adobe_marker(open(native + ".jpg", "rb").read())
                    if adobe:  # an Adobe JPEG stores the samples inverted
                        px = bytes(255 - v for v in px)
                    images.append([info, px, "cmyk"])
                    continue
                text = run(["qpdf", "--show-object=%d" % obj, pdf]).decode("latin-1") if obj > 0 else ""
                if colour == "index" and "/Indexed /DeviceCMYK" in text:
                    images.append([info, indexed_cmyk_pixels(pdf, obj, w, h), "rgb"])
                    continue
                if path in JBIG2DEC:
                    raw = os.path.join(tmp, "raw.jb2")
                    with open(raw, "wb") as f:
                        f.write(run(["qpdf", "--show-object=%d" % obj, "--raw-stream-data", pdf]))
                    run(["jbig2dec", "-t", "pbm", "-o", os.path.join(tmp, "raw.pbm"), raw])
                    pw, ph, pc, px = read_pnm(os.path.join(tmp, "raw.pbm"))
                else:
                    pw, ph, pc, px = read_pnm(picture(name))
                images.append([info, to_rgb(pc, px), "rgb"])
            for info, px, form in images:
                channels = 3 if form == "rgb" else 4
                lossy = info["colour"] in ("cmyk", "lab", "sep", "devn") or \
                    (info["enc"] == "jpeg" and info["colour"] == "icc")
                near = (path, info["page"], info["index"]) in NEAR
                compare = "lossy" if lossy else "near" if near else "exact"
                if (path, info["page"], info["index"]) in SIZE_ONLY:
                    compare = "size"
                crc, offset, gw, gh = 0, 0, 0, 0
                if compare == "exact":
                    crc = zlib.crc32(px)
                elif compare != "size":
                    gw, gh, cells = grid(info["w"], info["h"], channels, px)
                    offset = len(samples)
                    samples += cells
                rows.append('{"%s", %d, %d, %d, "%s", "%s", 0x%08Xu, %d, %d, %d},' %
                            (path, info["page"], info["w"], info["h"], form, compare, crc, offset, gw, gh))
    with open(os.path.join(here, "image_corpus.inc"), "w") as out:
        out.write("// Generated by make_image_corpus.py from pdfimages; do not edit.\n")
        out.write("// {path, page, width, height, form, compare, crc32, sample offset, grid w, grid h}\n")
        out.write("\n".join(rows) + "\n")
    with open(os.path.join(here, "image_corpus_samples.bin"), "wb") as out:
        out.write(struct.pack("<I", len(samples)) + zlib.compress(bytes(samples), 9))


if __name__ == "__main__":
    main()
