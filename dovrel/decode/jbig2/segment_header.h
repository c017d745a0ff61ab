#pragma once
// The segment header of T.88 7.2 as the decoder reads it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/jbig2/data_view.h"

namespace jbig2 {

struct CJbig2SegmentHeader {
  uint32_t number = 0;
  uint32_t flags = 0;           // the header flags byte
  int type = -1;                // SegmentTypeFromCode of the flags' low six bits
  std::vector<uint32_t> refs;   // referred-to segment numbers, in header order
  uint32_t page = 0;            // page association (read, never used to place a region)
  uint32_t dataLength = 0;      // 0xFFFFFFFF: given by the data itself
};

constexpr uint32_t kUnknownDataLength = 0xFFFFFFFFu;

// The codes the decoder knows; every other code is -1.
int SegmentTypeFromCode(unsigned code);

// Reads a header at the view's position. False, with the position anywhere,
// when the header does not fit in the view.
bool ReadSegmentHeader(CJbig2DataView& view, CJbig2SegmentHeader& header);

}  // namespace jbig2
