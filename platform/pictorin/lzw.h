#pragma once
// LZW decoding in the two forms the document library needs: the PDF form
// (9 to 12-bit codes, most significant bit first, 256 clear, 257 end of data,
// optional early code-length change) and the GIF form (codes least
// significant bit first, code size from a minimum code size).
//
// Both answer the number of input bytes they used, which tells the caller
// where decoding stopped: the byte after the end-of-data code, the input
// length when the data ran out, or the byte at which a bad code (or one that
// would exceed the output limit) starts. The output block is allocated here
// and released with freeMem; it is null when nothing was decoded.

#include <cstdint>

namespace qvgs {

// Most bytes one call may produce unless the caller asks for another bound.
constexpr int32_t kLzwDefaultOutputLimit = 256 * 1024 * 1024;

// most > 0: decoding ends once that many bytes are out (the block holds
// them), the caller wanting no more.
int32_t DecodePdfData2(const uint8_t* bytes, int32_t length, uint8_t** outBlock, int32_t* outLength,
                       int32_t earlyChange, int32_t outputLimit = kLzwDefaultOutputLimit, int32_t most = 0);

// columns x rows pixels (one byte each) end the data when both are positive.
// minCodeSize is GIF's LZW minimum code size, 2 to 8; other values mean 8.
int32_t DecodeGifDataBuf(const uint8_t* bytes, int32_t length, int32_t columns, int32_t rows,
                         int32_t minCodeSize, uint8_t** outBlock, int32_t* outLength,
                         int32_t outputLimit = kLzwDefaultOutputLimit);

// Frees a block returned above and sets the pointer to null.
void freeMem(uint8_t** block);

}  // namespace qvgs
