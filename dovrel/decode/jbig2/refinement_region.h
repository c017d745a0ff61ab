#pragma once
// The generic refinement region decoding procedure (T.88 6.3): both
// templates with their adaptive pixels and typical prediction (TPGRON).

#include <cstdint>
#include <vector>

#include "decode/jbig2/arith_decoder.h"
#include "decode/jbig2/bitmap.h"
#include "decode/jbig2/mq_table.h"

namespace jbig2 {

struct Jbig2RefinementParamsTD {
  int64_t GRW = 0;
  int64_t GRH = 0;
  int GRTEMPLATE = 0;
  const CJbig2Bitmap* GRREFERENCE = nullptr;  // not owned
  int64_t GRREFERENCEDX = 0;
  int64_t GRREFERENCEDY = 0;
  bool TPGRON = false;
  int GRAT[4] = {-1, -1, -1, -1};  // GRAT1x, GRAT1y (decoded bitmap), GRAT2x, GRAT2y (reference)
};

std::vector<MqContext> NewRefinementContexts(int GRTEMPLATE);

// Decodes a GRW x GRH bitmap against GRREFERENCE; contexts as
// NewRefinementContexts made them, kept for a next call.
CJbig2Bitmap DecodeRefinementBitmap(const Jbig2RefinementParamsTD& params, CJbig2ArithDecoder& decoder,
                                    std::vector<MqContext>& contexts);

}  // namespace jbig2
