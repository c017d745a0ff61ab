#pragma once
// Two-dimensional (T.6) bitmaps as other formats embed them, JBIG2's MMR
// generic regions among them: a known width and height, data that may end
// with an end-of-facsimile block, and the bytes used reported back.

#include <cstddef>
#include <cstdint>
#include <vector>

struct MmrBitmapTD {
  std::vector<uint8_t> rows;  // height rows of (width + 7) / 8 bytes, most significant bit first
  size_t consumed = 0;        // bytes read, through the EOFB when one follows the rows
};

// Decodes width x height pixels from length bytes of data, never reading
// past them; rows the data does not reach are background. blackIs1 chooses
// the polarity of the rows (JBIG2: true). CODEC_OK, or CODEC_ERR_MEMORY when
// the bitmap would pass the codec output limit or width is out of range.
int DecodeMmrBitmap(const uint8_t* data, size_t length, int32_t width, int32_t height, bool blackIs1,
                    MmrBitmapTD* bitmap);
