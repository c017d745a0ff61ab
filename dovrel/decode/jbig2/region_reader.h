#pragma once
// Readers of region segments' data parts: the region information field
// (T.88 7.4.1) and the generic region segment (T.88 7.4.6).

#include <cstdint>

#include "decode/jbig2/data_view.h"
#include "decode/jbig2/document.h"

namespace jbig2 {

struct CJbig2RegionInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint8_t flags = 0;
  COMBINATION_OPERATOR op = COMBOP_OR;
};

CJbig2RegionInfo ReadRegionInfo(CJbig2DataView& data);
// A region of bitmap at the place and with the operator the information gives.
CJbig2Region PlacedRegion(CJbig2Bitmap bitmap, const CJbig2RegionInfo& info);

// A generic region segment's region. unknownLength: the segment's data
// length is 0xFFFFFFFF, so the coded data end with a marker and a row count
// (T.88 7.2.7); the view's position is left after the row count.
CJbig2Region ReadGenericRegion(CJbig2DataView& data, bool unknownLength);

// A refinement region segment's region (T.88 7.4.7). reference: the
// referred-to region's bitmap; null takes the page's current contents
// inside the region's rectangle (page may then not be null either).
CJbig2Region ReadRefinementRegion(CJbig2DataView& data, const CJbig2Bitmap* reference, const CJbig2Bitmap* page);

}  // namespace jbig2
