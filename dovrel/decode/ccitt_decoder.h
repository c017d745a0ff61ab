#pragma once
// Decoder of fax data (ITU-T T.4 and T.6) into packed bilevel rows, most
// significant bit first, each row starting on a byte boundary.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/decode_bounds.h"

struct CcittDecodeParamsTD {
  int32_t k = 0;             // below 0: T.6 (Group 4); 0: T.4 one-dimensional; above 0: T.4 with tag bits
  int32_t columns = 1728;    // pixels per row, 1 to kCcittMaxColumns
  int32_t rows = 0;          // rows to give; 0: until the end of block or of the data
  bool encodedByteAlign = false;
  bool endOfLine = false;    // rows begin with EOLs (they are recognised without it too)
  bool endOfBlock = true;    // an EOFB (T.6) or RTC (T.4) ends the data
  bool blackIs1 = false;     // output polarity; false gives 1 for white
  bool readTrailingEofb = false;  // T.6: an EOFB right after the last row counts as consumed
};

struct CcittDecodeResultTD {
  int32_t rows = 0;           // rows in the output
  size_t consumedBytes = 0;   // bytes read, the last one counted whole
  bool endOfBlock = false;    // an EOFB or RTC was read
};

// Decodes length bytes of data; never reads past them. Damaged codes are
// passed over and every row is given: at the end of the data the current row
// is finished white and the rows not reached are white. *out receives
// rows x ((columns + 7) / 8) bytes (with rows 0: the rows the data holds).
// CODEC_OK, or CODEC_ERR_MEMORY when the output would pass outputLimit or
// columns is out of range (*out is then empty).
int DecodeCcittRows(const uint8_t* data, size_t length, const CcittDecodeParamsTD& params, int64_t outputLimit,
                    std::vector<uint8_t>* out, CcittDecodeResultTD* result);

// How many times this process has decoded fax data (fax images and JBIG2
// MMR regions): a statistic for measurements and tests, never reset.
int64_t DecodedCcittCount();
