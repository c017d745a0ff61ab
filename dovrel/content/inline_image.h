#pragma once
// Images written into the content itself (BI, a dictionary of abbreviated
// keys, ID, the data, EI): the scan that finds where the data end, and the
// reader that makes an image record of them as an image XObject's would be.

#include <cstdint>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_graphics.h>

#include "bytes/status.h"

struct ContentContextTD;
struct ContentRunTD;
struct ByteBufferTD;

// BI: entered just after "BI"; leaves the position in front of the "EI"
// that ends the data (or at the end of the content). 0, a token-reader or
// stream-load failure, or 5000. Unfiltered data of 0 bits or less per
// component is refused: the position stays just after "ID".
// copy, when given, receives the bytes from the entry position to the end of
// the data, however many of the page's streams they run through (the scan
// then goes on into the next stream when the data do); without it the data
// end at the end of this buffer.
Status ScanInlineImage(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position, ByteBufferTD* copy = nullptr);

// bytes: from after "BI" to the scan's end. Appends at most one image to
// the page's list. 0 also when the image is dropped; kFilter for a
// filter name the decoders do not know (that image only).
Status ReadInlineImage(ContentContextTD* ctx, ByteBufferTD* bytes, MatrixTD ctm);

// BI met (the position just after it): the image scanned, read with the
// current CTM and its "EI" passed; the position is then after it. The
// reader gets the scan's copy, whole also when the image ran into the page's
// next content stream. 0, or a token-reader or memory failure (the image's
// own faults are not).
Status InterpretInlineImage(ContentRunTD& run, ByteBufferTD* buffer, int32_t* position);
