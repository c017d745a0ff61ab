/*
 * Stores packed 1-bit rows and combines one bitmap into another. The sizing constructors and
 * GrowTo pass their size through CheckedSize and CheckWork before they touch memory, and report a
 * failed allocation as JBIG2_ERR_MEMORY. Compose clips the region, then builds each destination
 * row's source bytes in a line buffer and merges them under edge masks.
 */
#include "decode/jbig2/bitmap.h"

#include <algorithm>
#include <new>

#include "decode/codec_buffer.h"
#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/work_budget.h"

namespace jbig2 {

namespace {

// Row bytes times rows, refused above the output limit (64-bit, so no size
// read from a file can wrap).
int64_t CheckedSize(int64_t width, int64_t height) {
  // With both sides at most INT32_MAX, a row is at most 2^28 bytes and the product stays below
  // 2^59. A zero width or height gives size 0 and passes.
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) Fail(JBIG2_ERR_MEMORY);
  const int64_t rowBytes = (width + 7) >> 3;
  const int64_t size = rowBytes * height;
  if (size > GetCodecOutputLimit()) Fail(JBIG2_ERR_MEMORY);
  return size;
}

}  // namespace

COMBINATION_OPERATOR CombinationOperatorFromCode(unsigned code) {
  return code >= 1 && code <= 4 ? static_cast<COMBINATION_OPERATOR>(code) : COMBOP_OR;
}

CJbig2Bitmap::CJbig2Bitmap(int64_t width, int64_t height, int fillPixel) {
  const int64_t size = CheckedSize(width, height);
  // A region of any size within the output limit is not cleared for a
  // decoding that cannot afford it.
  CheckWork(size);
  try {
    // A black fill also sets the padding bits: width 10 takes 2 bytes per row, with 6 bits past
    // the last pixel. Code that reads whole bytes must mask them.
    bytes_.assign(static_cast<size_t>(size), fillPixel != 0 ? 0xFF : 0x00);
  } catch (const std::bad_alloc&) {
    Fail(JBIG2_ERR_MEMORY);
  }
  width_ = static_cast<int32_t>(width);
  height_ = static_cast<int32_t>(height);
  rowBytes_ = static_cast<int32_t>((width + 7) >> 3);
}

CJbig2Bitmap::CJbig2Bitmap(int64_t width, int64_t height, std::vector<uint8_t>&& rows) {
  const int64_t size = CheckedSize(width, height);
  // The rows must already use this width's row size, since resize only adds or drops bytes at the
  // end. A 10 by 4 bitmap needs 8 bytes, so 6 given bytes leave 2 to check.
  CheckWork(size - static_cast<int64_t>(rows.size()));  // the white rows added
  bytes_ = std::move(rows);
  try {
    bytes_.resize(static_cast<size_t>(size), 0x00);
  } catch (const std::bad_alloc&) {
    Fail(JBIG2_ERR_MEMORY);
  }
  width_ = static_cast<int32_t>(width);
  height_ = static_cast<int32_t>(height);
  rowBytes_ = static_cast<int32_t>((width + 7) >> 3);
}

void CJbig2Bitmap::SetPixel(int64_t x, int64_t y, int value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  // Pixel x = 10 is in byte 1 of its row, under mask 0x80 >> 2 = 0x20.
  uint8_t& byte = bytes_[static_cast<size_t>(y) * rowBytes_ + static_cast<size_t>(x >> 3)];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  byte = value != 0 ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

// The row size does not change, so old rows keep their offsets, but pointers obtained from Row may
// dangle after the resize. The height is updated last, so a failure leaves the bitmap as it was.
void CJbig2Bitmap::GrowTo(int64_t newHeight) {
  if (newHeight <= height_) return;
  const int64_t size = CheckedSize(width_, newHeight);
  CheckWork(size - static_cast<int64_t>(bytes_.size()));
  try {
    bytes_.resize(static_cast<size_t>(size), 0x00);
  } catch (const std::bad_alloc&) {
    Fail(JBIG2_ERR_MEMORY);
  }
  height_ = static_cast<int32_t>(newHeight);
}

void CJbig2Bitmap::Compose(int64_t x, int64_t y, const CJbig2Bitmap& region, COMBINATION_OPERATOR op) {
  int64_t w = region.width_;
  int64_t h = region.height_;
  int64_t sx = 0;
  int64_t sy = 0;
  // A corner left of or above this bitmap moves the start inside the region instead: x = -3 with w
  // = 10 becomes x = 0, sx = 3, w = 7.
  if (x < 0) {
    w += x;
    sx = -x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    sy = -y;
    y = 0;
  }
  w = std::min(w, static_cast<int64_t>(width_) - x);
  h = std::min(h, static_cast<int64_t>(height_) - y);
  if (w <= 0 || h <= 0) return;
  // A byte of the destination at a time: the source bits that fall on it
  // come from two neighbouring source bytes, at the same shift all along.
  const int64_t firstByte = x >> 3;
  const int64_t lastByte = (x + w - 1) >> 3;
  const int64_t count = lastByte - firstByte + 1;
  SpendWork(h * count);
  const int64_t sourceRowBytes = region.rowBytes_;
  // For x = 5, w = 10, sx = 0 the destination bytes are 0 and 1, firstIndex is -1 and shift is 3.
  // Line byte 0 is then source byte 0 >> 5, which puts its first three pixels at 5 to 7. Here head
  // is 0x07 and tail 0xFE.
  const int64_t firstIndex = (firstByte * 8 - x + sx) >> 3;  // floor, may be -1
  const int shift = static_cast<int>((sx - x) & 7);
  const auto head = static_cast<uint8_t>(0xFFu >> (x & 7));
  const auto tail = static_cast<uint8_t>(0xFFu << (7 - ((x + w - 1) & 7)));
  std::vector<uint8_t> line(static_cast<size_t>(count));
  auto apply = [&](uint8_t* dst, auto combine) {
    // A span within one byte needs both masks at once: x = 2, w = 3 gives 0x3F & 0xF8 = 0x38,
    // pixels 2 to 4.
    if (count == 1) {
      const uint8_t mask = head & tail;
      dst[0] = static_cast<uint8_t>((dst[0] & ~mask) | (combine(line[0], dst[0]) & mask));
      return;
    }
    dst[0] = static_cast<uint8_t>((dst[0] & ~head) | (combine(line[0], dst[0]) & head));
    for (int64_t k = 1; k < count - 1; ++k) dst[k] = combine(line[static_cast<size_t>(k)], dst[k]);
    const int64_t last = count - 1;
    dst[last] = static_cast<uint8_t>((dst[last] & ~tail) | (combine(line[static_cast<size_t>(last)], dst[last]) & tail));
  };
  for (int64_t r = 0; r < h; ++r) {
    const uint8_t* src = region.Row(static_cast<int32_t>(sy + r));
    auto at = [&](int64_t i) -> unsigned { return i >= 0 && i < sourceRowBytes ? src[i] : 0u; };
    // Only the two ends can reach outside the source row.
    for (int64_t k = 0; k < count; ++k) {
      const int64_t i = firstIndex + k;
      const bool inside = k > 0 && k < count - 1;
      const unsigned hi = inside ? src[i] : at(i);
      const unsigned lo = inside ? src[i + 1] : at(i + 1);
      line[static_cast<size_t>(k)] = static_cast<uint8_t>(((hi << 8 | lo) << shift) >> 8);
    }
    uint8_t* dst = Row(static_cast<int32_t>(y + r)) + firstByte;
    // In these operators a is the region's byte and b the destination's. Bits outside the span are
    // restored by the masks in apply, so even REPLACE leaves neighbouring pixels alone.
    switch (op) {
      case COMBOP_OR: apply(dst, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a | b); }); break;
      case COMBOP_AND: apply(dst, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a & b); }); break;
      case COMBOP_XOR: apply(dst, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a ^ b); }); break;
      case COMBOP_XNOR: apply(dst, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(~(a ^ b)); }); break;
      case COMBOP_REPLACE: apply(dst, [](uint8_t a, uint8_t) { return a; }); break;
    }
  }
}

}  // namespace jbig2
