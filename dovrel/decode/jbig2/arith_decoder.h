#pragma once
// The MQ arithmetic decoder (T.88 Annex E.3) over a byte range. Past the
// end of its bytes it is fed 0xFF, as after a marker, and never reads
// beyond the range.

#include <cstdint>

#include "decode/jbig2/data_view.h"
#include "decode/jbig2/mq_table.h"

namespace jbig2 {

class CJbig2ArithDecoder {
 public:
  // Runs INITDEC over the view's unread bytes.
  explicit CJbig2ArithDecoder(const CJbig2DataView& view);

  int DecodeBit(MqContext& context);
  // Bytes taken from the range so far (one ahead of the byte in use).
  int64_t BytesFetched() const { return position_; }

 private:
  uint8_t Fetch();
  void ByteIn();

  const uint8_t* bytes_;
  int64_t size_;
  int64_t position_ = 0;
  uint32_t C_ = 0;
  uint32_t A_ = 0;
  int CT_ = 0;
  uint8_t B_ = 0;   // the byte in use
  uint8_t B1_ = 0;  // the byte after it
};

}  // namespace jbig2
