/*
 * Decodes one bit per call from an adaptive context while shifting coded bytes into a code
 * register. The constructor must fetch B_ and B1_ before ByteIn, which looks at both to spot a
 * marker. DecodeBit then calls ByteIn whenever CT_ reaches zero.
 */
#include "decode/jbig2/arith_decoder.h"

namespace jbig2 {

CJbig2ArithDecoder::CJbig2ArithDecoder(const CJbig2DataView& view)
    : bytes_(view.Bytes() + view.Position()), size_(view.Remaining()) {
  B_ = Fetch();
  B1_ = Fetch();
  C_ = static_cast<uint32_t>(B_ ^ 0xFF) << 16;
  ByteIn();
  C_ <<= 7;
  CT_ -= 7;
  A_ = 0x8000;
}

uint8_t CJbig2ArithDecoder::Fetch() {
  if (position_ >= size_) return 0xFF;
  return bytes_[position_++];
}

void CJbig2ArithDecoder::ByteIn() {
  if (B_ == 0xFF) {
    // 0xFF followed by more than 0x8F is a marker: it is not consumed and
    // 1-bits are fed from then on.
    if (B1_ > 0x8F) {
      CT_ = 8;
      return;
    }
    B_ = B1_;
    B1_ = Fetch();
    C_ += 0xFE00 - (static_cast<uint32_t>(B_) << 9);
    CT_ = 7;
    return;
  }
  B_ = B1_;
  B1_ = Fetch();
  // C_ holds the stream inverted: byte 0xF0 adds 0x0F00, and 0xFF adds nothing, so feeding 1-bits
  // needs no addition.
  C_ += 0xFF00 - (static_cast<uint32_t>(B_) << 8);
  CT_ = 8;
}

int CJbig2ArithDecoder::DecodeBit(MqContext& context) {
  unsigned index = context >> 1;
  int mps = context & 1;
  const MqStateTD& state = kMqStates[index];
  const uint32_t qe = state.Qe;
  A_ -= qe;
  int decoded;
  if ((C_ >> 16) < A_) {
    // An interval still at or above 0x8000 needs no renormalising, so the context stays as it was.
    if ((A_ & 0x8000) != 0) return mps;
    // MPS exchange.
    if (A_ < qe) {
      decoded = 1 - mps;
      if (state.SWITCH != 0) mps = 1 - mps;
      index = state.NLPS;
    } else {
      decoded = mps;
      index = state.NMPS;
    }
  } else {
    C_ -= A_ << 16;
    // LPS exchange.
    if (A_ < qe) {
      decoded = mps;
      index = state.NMPS;
    } else {
      decoded = 1 - mps;
      if (state.SWITCH != 0) mps = 1 - mps;
      index = state.NLPS;
    }
    A_ = qe;
  }
  context = static_cast<MqContext>((index << 1) | static_cast<unsigned>(mps));
  do {
    if (CT_ == 0) ByteIn();
    A_ <<= 1;
    C_ <<= 1;
    --CT_;
  } while ((A_ & 0x8000) == 0);
  return decoded;
}

}  // namespace jbig2
