#!/usr/bin/env python3
"""Renders the EMF writer's fixtures with LibreOffice and checks them.

For the developer's machine only (CI has no LibreOffice): skipped when
soffice is missing. The fixtures come from test_platform_metaquill, run with
TABULON_EMF_FIXTURE_DIR. Each EMF is converted to PNG, where stored sample
points (inside a fill, outside a clip, on a stroke) must have their colours,
and the text fixture to PDF, where pdftotext must find its texts.

Usage: render_check.py [build-dir]   (default build/test)
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

PAGE_W, PAGE_H = 200.0, 150.0  # the fixtures' picture rectangle, points
PX_PER_PT = 96.0 / 72.0

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
RED, GREEN, BLUE, YELLOW = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)

# fixture, x, y (points), expected colour, what the point shows[, a known
# limit of the reader that makes a miss a note rather than a failure]
SAMPLES = [
    ("stroke_rect", 10, 45, BLACK, "on the stroke"),
    ("stroke_rect", 60, 45, WHITE, "inside the stroked rectangle"),
    ("stroke_rect_clipped", 10, 35, BLACK, "on the stroke inside the clip"),
    ("stroke_rect_clipped", 110, 45, WHITE, "on the stroke outside the clip"),
    ("stroke_dash", 24, 20, (0, 0, 255), "on a dash"),
    ("stroke_dash", 32, 20, WHITE, "in a gap", "Draw 7.4 draws user-styled pens solid"),
    ("fills", 35, 35, RED, "inside a fill"),
    ("fills", 100, 60, (0, 153, 0), "centre of the nonzero star", "Draw 7.4 fills paths even-odd"),
    ("fills", 160, 60, WHITE, "centre of the even-odd star"),
    ("fills", 160, 32, (0, 0, 204), "arm of the even-odd star"),
    ("fill_stroke", 50, 45, YELLOW, "inside the fill"),
    ("fill_stroke", 20, 45, BLACK, "on the stroke"),
    ("fill_stroke", 140, 55, (0, 255, 255), "inside the closed triangle"),
    ("clip_evenodd", 30, 30, (204, 0, 204), "inside the clip frame"),
    ("clip_evenodd", 70, 70, WHITE, "in the clip's hole"),
    ("clip_evenodd", 10, 10, WHITE, "outside the clip"),
    ("image_bmp1", 40, 45, BLACK, "1-bit top-left"),
    ("image_bmp1", 80, 45, WHITE, "1-bit top-right"),
    ("image_bmp4", 40, 45, RED, "4-bit top-left"),
    ("image_bmp4", 80, 75, YELLOW, "4-bit bottom-right"),
    ("image_bmp8", 80, 45, GREEN, "8-bit top-down top-right"),
    ("image_bmp8", 40, 75, BLUE, "8-bit top-down bottom-left"),
    ("image_bmp24", 40, 45, RED, "24-bit top-left"),
    ("image_bmp24", 80, 45, GREEN, "24-bit top-right"),
    ("image_bmp24", 40, 75, BLUE, "24-bit bottom-left"),
    ("image_bmp24", 80, 75, YELLOW, "24-bit bottom-right"),
    ("image_jpeg", 60, 60, (0x20, 0x40, 0xC0), "JPEG colour"),
    ("image_png", 40, 45, RED, "PNG top-left"),
    ("image_png", 80, 75, YELLOW, "PNG bottom-right"),
    ("image_mask", 40, 45, (0, 128, 0), "mask set: fill colour"),
    ("image_mask", 80, 45, WHITE, "mask clear: nothing painted"),
    ("image_skewed", 55, 52, RED, "skewed top-left"),
    ("image_skewed", 95, 47, GREEN, "skewed top-right"),
    ("image_skewed", 45, 82, BLUE, "skewed bottom-left"),
    ("image_flipped", 40, 45, GREEN, "flipped: top-right shown left"),
    ("image_flipped", 80, 45, RED, "flipped: top-left shown right"),
    ("image_reversed_rows", 40, 45, RED, "rows in page order: top-left"),
    ("image_reversed_rows", 40, 75, BLUE, "rows in page order: bottom-left"),
    ("image_clipped", 30, 45, WHITE, "image outside the clip"),
    ("image_clipped", 50, 45, RED, "image inside the clip"),
]
TEXTS = {"text": ["Total 123", "Bold", "Upward"]}
TOLERANCE = 70


def read_png(path):
    data = open(path, "rb").read()
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8:
        raise ValueError("unsupported PNG depth %d" % depth)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    raw, stride = zlib.decompress(idat), width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        ftype, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if ftype == 1:
                line[x] = (line[x] + a) & 255
            elif ftype == 2:
                line[x] = (line[x] + b) & 255
            elif ftype == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line

    def pixel(x, y):
        px = rows[y][x * channels:(x + 1) * channels]
        if ctype == 3:
            return palette[px[0]]
        if channels <= 2:
            return (px[0],) * 3
        return tuple(px[:3])
    return width, height, pixel


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/test"
    if shutil.which("soffice") is None:
        print("render check skipped: soffice (LibreOffice) is not installed")
        return 0
    binary = os.path.join(build, "tests", "test_platform_metaquill")
    if not os.path.exists(binary):
        print("build %s first" % binary)
        return 2
    work = tempfile.mkdtemp(prefix="emf_render_")
    try:
        env = dict(os.environ, TABULON_EMF_FIXTURE_DIR=work, HOME=os.path.join(work, "home"))
        subprocess.run([binary, "--gtest_filter=*MetaquillFixture*"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        emfs = sorted(f for f in os.listdir(work) if f.endswith(".emf"))
        for fmt in ("png", "pdf"):
            subprocess.run(["soffice", "--headless", "--convert-to", fmt, "--outdir", os.path.join(work, fmt)] +
                           [os.path.join(work, f) for f in emfs], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        failures, checked, limits = 0, 0, 0
        images = {}
        for name, x, y, want, what, *limit in SAMPLES:
            if name not in images:
                images[name] = read_png(os.path.join(work, "png", name + ".png"))
            width, height, pixel = images[name]
            # Draw centres the picture rectangle on its page.
            px = int(round((width - PAGE_W * PX_PER_PT) / 2 + x * PX_PER_PT))
            py = int(round((height - PAGE_H * PX_PER_PT) / 2 + y * PX_PER_PT))
            got = pixel(px, py)
            ok = all(abs(g - w) <= TOLERANCE for g, w in zip(got, want))
            checked += 1
            status = "ok" if ok else "LIMIT" if limit else "FAIL"
            failures += status == "FAIL"
            limits += status == "LIMIT"
            print("%-5s %-20s (%3g, %3g) %-34s want %-15s got %s%s" %
                  (status, name, x, y, what, want, got, "  (" + limit[0] + ")" if status == "LIMIT" else ""))
        for name, texts in TEXTS.items():
            out = subprocess.run(["pdftotext", "-layout", os.path.join(work, "pdf", name + ".pdf"), "-"],
                                 capture_output=True, text=True).stdout
            flat = " ".join(out.split())
            for text in texts:
                ok = text in flat or text in out.replace("\n", "")
                checked += 1
                failures += not ok
                print("%-5s %-20s pdftotext finds %r" % ("ok" if ok else "FAIL", name, text))
        print("%d of %d checks passed, %d missed for known reader limits, %d failed; %d EMF files rendered" %
              (checked - failures - limits, checked, limits, failures, len(emfs)))
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
