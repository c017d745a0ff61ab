#pragma once
// The generic region decoding procedure (T.88 6.2) with arithmetic coding:
// the four templates with their adaptive pixels, typical prediction
// (TPGDON) and skipped pixels (USESKIP); or with MMR (T.6 coding).

#include <cstdint>
#include <vector>

#include "decode/jbig2/arith_decoder.h"
#include "decode/jbig2/bitmap.h"
#include "decode/jbig2/data_view.h"
#include "decode/jbig2/mq_table.h"

namespace jbig2 {

struct Jbig2GenericParamsTD {
  bool MMR = false;
  int64_t GBW = 0;
  int64_t GBH = 0;
  int GBTEMPLATE = 0;
  bool TPGDON = false;
  bool USESKIP = false;
  const CJbig2Bitmap* SKIP = nullptr;  // not owned
  int GBAT[8] = {};                   // A1x, A1y, A2x, A2y, A3x, A3y, A4x, A4y
};

// Context bits of GBTEMPLATE 0 to 3.
int GenericContextBits(int GBTEMPLATE);

// The context states a template needs, all new.
std::vector<MqContext> NewGenericContexts(int GBTEMPLATE);

// Decodes a GBW x GBH bitmap with arithmetic coding; contexts holds
// 2^GenericContextBits(GBTEMPLATE) states and keeps them for a next call.
CJbig2Bitmap DecodeGenericBitmap(const Jbig2GenericParamsTD& params, CJbig2ArithDecoder& decoder,
                                 std::vector<MqContext>& contexts);

// Decodes a GBW x GBH bitmap coded with MMR (T.6, black 1) from the view's
// unread bytes; rows the data does not reach stay white. *consumed gets the
// bytes read, through the EOFB when one ends the rows.
CJbig2Bitmap DecodeMmrGenericBitmap(int64_t GBW, int64_t GBH, const CJbig2DataView& data, int64_t* consumed);

}  // namespace jbig2
