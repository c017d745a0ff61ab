#pragma once
// The arithmetic integer decoders of T.88 Annex A: IAx (A.2) for the
// integer fields of dictionaries and text regions, IAID (A.3) for symbol IDs.

#include <cstdint>
#include <vector>

#include "decode/jbig2/arith_decoder.h"
#include "decode/jbig2/mq_table.h"

namespace jbig2 {

class CJbig2IntDecoder {
 public:
  CJbig2IntDecoder() : contexts_(512, 0) {}
  // False for out-of-band; else *value.
  bool Decode(CJbig2ArithDecoder& decoder, int64_t* value);

 private:
  std::vector<MqContext> contexts_;
};

class CJbig2IdDecoder {
 public:
  // SBSYMCODELEN from 0 to 32 (JBIG2_ERR_DATA beyond); its 2^n states are
  // allocated up to 2^24 and against the output limit.
  explicit CJbig2IdDecoder(int SBSYMCODELEN);
  uint32_t Decode(CJbig2ArithDecoder& decoder);

 private:
  int SBSYMCODELEN_;
  std::vector<MqContext> contexts_;
};

// ceil(log2(count)); 0 for a count of 0 or 1.
int SymbolCodeLength(uint64_t count);

}  // namespace jbig2
