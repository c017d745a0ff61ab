#pragma once
// The JBIG2 decoder's entry: a stream in the embedded organisation (the
// JBIG2Globals bytes in front of the image's), or a file in the sequential
// organisation whose header is skipped, decoded to the first page's bitmap.

#include <cstdint>

// 0 with *block (malloc; the caller frees it) holding the first page's rows,
// packed 1 bit per pixel, bit 7 leftmost, 1 black, and *blockLength its
// size; 1 on any failure, with nothing allocated.
int DecodeJbig2(const unsigned char* bytes, int64_t length, unsigned char** block, int64_t* blockLength);

// How many JBIG2 streams this process has decoded (reads of their page
// information alone do not count).
int64_t DecodedJbig2Count();

// The byte count of the first page's rows as DecodeJbig2 would answer them,
// from the segment headers and the page information alone (nothing is
// decoded). 0, or 1 when the stream does not give it that way (no page
// information before a segment of unknown length, a page of unknown height,
// a size past the output limit).
int ReadJbig2PageBytes(const unsigned char* bytes, int64_t length, int64_t* pageBytes);
