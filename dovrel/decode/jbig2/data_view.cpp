/*
 * Reads big-endian integers from a bounded view; each read checks the remaining size first, so a
 * failed one leaves the position unchanged.
 */
#include "decode/jbig2/data_view.h"

#include "decode/jbig2/jbig2_result.h"

namespace jbig2 {

uint8_t CJbig2DataView::ReadByte() {
  if (Remaining() < 1) Fail(JBIG2_ERR_DATA);
  return bytes_[position_++];
}

uint16_t CJbig2DataView::ReadUInt16() {
  if (Remaining() < 2) Fail(JBIG2_ERR_DATA);
  const uint16_t value = static_cast<uint16_t>((bytes_[position_] << 8) | bytes_[position_ + 1]);
  position_ += 2;
  return value;
}

uint32_t CJbig2DataView::ReadUInt32() {
  if (Remaining() < 4) Fail(JBIG2_ERR_DATA);
  const uint8_t* p = bytes_ + position_;
  position_ += 4;
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void CJbig2DataView::Skip(int64_t count) {
  // A negative count is refused as well, so the position cannot move backwards; skipping exactly
  // the remaining bytes is allowed.
  if (count < 0 || count > Remaining()) Fail(JBIG2_ERR_DATA);
  position_ += count;
}

}  // namespace jbig2
