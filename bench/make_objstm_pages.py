#!/usr/bin/env python3
"""Writes a PDF of N pages whose page objects lie in object streams of K
objects each (one line of text and a rule per page), with an xref stream."""
import sys, zlib

def build(pages, per_stream, path):
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}   # plain objects: num -> offset
    packed = {}    # compressed: num -> (stream num, index)
    def plain(num, body):
        offsets[num] = len(out)
        out.extend(b"%d 0 obj\n" % num + body + b"\nendobj\n")
    def stream(num, dict_, data):
        offsets[num] = len(out)
        out.extend(b"%d 0 obj\n<< %s /Length %d >>\nstream\n" % (num, dict_, len(data)) + data + b"\nendstream\nendobj\n")
    content = b"BT /F0 10 Tf 72 700 Td (cell) Tj ET 50 650 m 300 650 l S"
    # 1 catalog, 2 pages, 3 font, 4 content; pages from 10 on; streams after.
    plain(1, b"<< /Type /Catalog /Pages 2 0 R >>")
    plain(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    stream(4, b"", content)
    first_page = 10
    kids = b" ".join(b"%d 0 R" % (first_page + i) for i in range(pages))
    plain(2, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, kids))
    members = [(first_page + i, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                b" /Resources << /Font << /F0 3 0 R >> >> >>") for i in range(pages)]
    next_num = first_page + pages
    for start in range(0, pages, per_stream):
        group = members[start:start + per_stream]
        table = b""
        bodies = b""
        for idx, (num, body) in enumerate(group):
            table += b"%d %d " % (num, len(bodies))
            bodies += body + b"\n"
            packed[num] = (next_num, idx)
        data = zlib.compress(table + bodies)
        stream(next_num, b"/Type /ObjStm /N %d /First %d /Filter /FlateDecode" % (len(group), len(table)), data)
        next_num += 1
    xref_num = next_num
    size = xref_num + 1
    rows = bytearray()
    for n in range(size):
        if n in offsets:
            rows += bytes([1]) + offsets[n].to_bytes(4, "big") + (0).to_bytes(2, "big")
        elif n in packed:
            s, i = packed[n]
            rows += bytes([2]) + s.to_bytes(4, "big") + i.to_bytes(2, "big")
        elif n == xref_num:
            rows += bytes([1]) + len(out).to_bytes(4, "big") + (0).to_bytes(2, "big")
        else:
            rows += bytes([0]) + (0).to_bytes(4, "big") + (65535 if n == 0 else 0).to_bytes(2, "big")
    xref_at = len(out)
    data = zlib.compress(bytes(rows))
    out.extend(b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length %d >>\nstream\n"
               % (xref_num, size, len(data)) + data + b"\nendstream\nendobj\n")
    out.extend(b"startxref\n%d\n%%%%EOF\n" % xref_at)
    open(path, "wb").write(out)

if __name__ == "__main__":
    build(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3])
