#pragma once
// The JBIG2 decoder's entry: a stream in the embedded organisation (the
// JBIG2Globals bytes in front of the image's), or a file in the sequential
// organisation whose header is skipped, decoded to the first page's bitmap.

#include <cstdint>

// 0 with *block (malloc; the caller frees it) holding the first page's rows,
// packed 1 bit per pixel, bit 7 leftmost, 1 black, and *blockLength its
// size; 1 on any failure, with nothing allocated.
int DecodeJbig2(const unsigned char* bytes, int64_t length, unsigned char** block, int64_t* blockLength);
