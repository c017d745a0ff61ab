#pragma once
// Images written into the content itself (BI, a dictionary of abbreviated
// keys, ID, the data, EI): the scan that finds where the data end, and the
// reader that makes an image record of them as an image XObject's would be.

#include <cstdint>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_graphics.h>

struct DocContextTD;
struct ByteBufferTD;

// BI: entered just after "BI"; leaves the position in front of the "EI"
// that ends the data (or at the end of the content). 0 or a token-reader
// failure. Unfiltered data of 0 bits or less per component is refused: the
// position stays just after "ID".
int ScanInlineImage(DocContextTD* ctx, ByteBufferTD* buffer, int32_t* position);

// bytes: from after "BI" to the scan's end. Appends at most one image to
// the page's list. 0 also when the image is dropped; PDF_ERR_FILTER for a
// filter name the decoders do not know (that image only).
int ReadInlineImage(DocContextTD* ctx, ByteBufferTD* bytes, MatrixTD ctm);

// BI met (the position just after it): the image scanned, read with the
// current CTM and its "EI" passed; the position is then after it. When the
// scan ran into the page's next content stream, the reader gets the end of
// the previous stream (kept before the scan) and the new one up to the
// scan's end. 0, or a token-reader or memory failure (the image's own
// faults are not).
int InterpretInlineImage(DocContextTD* ctx, ByteBufferTD* buffer, int32_t* position);
