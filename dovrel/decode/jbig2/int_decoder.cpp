/*
 * Decodes integers and symbol IDs from an arithmetic-coded stream. In both decoders PREV holds a
 * leading 1 and the bits read so far, and picks the context of the next bit. The contexts live in
 * the object and adapt from call to call, so decoding depends on the calls made before.
 */
#include "decode/jbig2/int_decoder.h"

#include <cstddef>
#include <new>

#include "decode/codec_buffer.h"
#include "decode/jbig2/jbig2_result.h"

namespace jbig2 {

bool CJbig2IntDecoder::Decode(CJbig2ArithDecoder& decoder, int64_t* value) {
  unsigned PREV = 1;
  auto bit = [&]() {
    const int b = decoder.DecodeBit(contexts_[PREV]);
    // From 256 on, only the last 8 bits are kept below a fixed top bit, so the index stays under
    // 512.
    PREV = PREV < 256 ? ((PREV << 1) | static_cast<unsigned>(b)) : ((((PREV << 1) | static_cast<unsigned>(b)) & 511) | 256);
    return b;
  };
  const int S = bit();
  int bits = 0;
  int64_t offset = 0;
  // Each range starts where the one before ends: 4 + 16 = 20, 20 + 64 = 84.
  if (bit() == 0) {
    bits = 2;
  } else if (bit() == 0) {
    bits = 4;
    offset = 4;
  } else if (bit() == 0) {
    bits = 6;
    offset = 20;
  } else if (bit() == 0) {
    bits = 8;
    offset = 84;
  } else if (bit() == 0) {
    bits = 12;
    offset = 340;
  } else {
    bits = 32;
    offset = 4436;
  }
  int64_t V = 0;
  for (int i = 0; i < bits; ++i) V = (V << 1) | bit();
  V += offset;
  // Minus zero is the out-of-band mark.
  if (S == 1 && V == 0) {
    *value = 0;
    return false;
  }
  *value = S == 1 ? -V : V;
  return true;
}

CJbig2IdDecoder::CJbig2IdDecoder(int SBSYMCODELEN) : SBSYMCODELEN_(SBSYMCODELEN) {
  if (SBSYMCODELEN < 0 || SBSYMCODELEN > 32) Fail(JBIG2_ERR_DATA);
  // More symbols than 2^24 are beyond any dictionary the data can hold.
  if (SBSYMCODELEN > 24) Fail(JBIG2_ERR_MEMORY);
  const int64_t states = int64_t{1} << SBSYMCODELEN;
  if (states * static_cast<int64_t>(sizeof(MqContext)) > GetCodecOutputLimit()) Fail(JBIG2_ERR_MEMORY);
  try {
    contexts_.assign(static_cast<size_t>(states), 0);
  } catch (const std::bad_alloc&) {
    Fail(JBIG2_ERR_MEMORY);
  }
}

uint32_t CJbig2IdDecoder::Decode(CJbig2ArithDecoder& decoder) {
  uint64_t PREV = 1;
  for (int i = 0; i < SBSYMCODELEN_; ++i) {
    PREV = (PREV << 1) | static_cast<uint64_t>(decoder.DecodeBit(contexts_[static_cast<size_t>(PREV & ((uint64_t{1} << SBSYMCODELEN_) - 1))]));
  }
  // Removes the leading 1: bits 101 give 13 - 8 = 5.
  return static_cast<uint32_t>(PREV - (uint64_t{1} << SBSYMCODELEN_));
}

int SymbolCodeLength(uint64_t count) {
  int length = 0;
  while (length < 64 && (uint64_t{1} << length) < count) ++length;
  return length;
}

}  // namespace jbig2
