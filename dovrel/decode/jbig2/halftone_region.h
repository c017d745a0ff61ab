#pragma once
// Pattern dictionaries (T.88 7.4.4, 6.7) and halftone regions (T.88 7.4.5,
// 6.6) with arithmetic coding.

#include <vector>

#include "decode/jbig2/bitmap.h"
#include "decode/jbig2/data_view.h"
#include "decode/jbig2/document.h"

namespace jbig2 {

// The patterns of a pattern dictionary segment, GRAYMAX + 1 of HDPW x HDPH.
std::vector<CJbig2Bitmap> ReadPatternDictionary(CJbig2DataView& data);

// A halftone region segment's region, rendered with patterns.
CJbig2Region ReadHalftoneRegion(CJbig2DataView& data, const std::vector<CJbig2Bitmap>& patterns);

}  // namespace jbig2
