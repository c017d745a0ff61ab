#include "decode/jbig2/bitmap.h"

#include <algorithm>
#include <new>

#include "decode/codec_buffer.h"
#include "decode/jbig2/jbig2_result.h"

namespace jbig2 {

namespace {

// Row bytes times rows, refused above the output limit (64-bit, so no size
// read from a file can wrap).
int64_t CheckedSize(int64_t width, int64_t height) {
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
  try {
    bytes_.assign(static_cast<size_t>(size), fillPixel != 0 ? 0xFF : 0x00);
  } catch (const std::bad_alloc&) {
    Fail(JBIG2_ERR_MEMORY);
  }
  width_ = static_cast<int32_t>(width);
  height_ = static_cast<int32_t>(height);
  rowBytes_ = static_cast<int32_t>((width + 7) >> 3);
}

void CJbig2Bitmap::SetPixel(int64_t x, int64_t y, int value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t& byte = bytes_[static_cast<size_t>(y) * rowBytes_ + static_cast<size_t>(x >> 3)];
  const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
  byte = value != 0 ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

void CJbig2Bitmap::GrowTo(int64_t newHeight) {
  if (newHeight <= height_) return;
  const int64_t size = CheckedSize(width_, newHeight);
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
  // come from two neighbouring source bytes.
  const int64_t firstByte = x >> 3;
  const int64_t lastByte = (x + w - 1) >> 3;
  const int64_t sourceRowBytes = region.rowBytes_;
  for (int64_t r = 0; r < h; ++r) {
    uint8_t* dst = Row(static_cast<int32_t>(y + r));
    const uint8_t* src = region.Row(static_cast<int32_t>(sy + r));
    for (int64_t j = firstByte; j <= lastByte; ++j) {
      // Destination pixel j * 8 shows source pixel j * 8 - x + sx.
      const int64_t from = j * 8 - x + sx;
      const int64_t index = from >> 3;  // floor, also below 0
      const int bit = static_cast<int>(from & 7);
      const unsigned hi = index >= 0 && index < sourceRowBytes ? src[index] : 0u;
      const unsigned lo = index + 1 >= 0 && index + 1 < sourceRowBytes ? src[index + 1] : 0u;
      const uint8_t s = static_cast<uint8_t>(((hi << 8 | lo) << bit) >> 8);
      // Only the pixels of [x, x + w) change.
      const int64_t left = std::max<int64_t>(x - j * 8, 0);
      const int64_t right = std::min<int64_t>(x + w - j * 8, 8);
      const uint8_t mask = static_cast<uint8_t>((0xFFu >> left) & ~(0xFFu >> right));
      const uint8_t d = dst[j];
      uint8_t v = d;
      switch (op) {
        case COMBOP_OR: v = s | d; break;
        case COMBOP_AND: v = s & d; break;
        case COMBOP_XOR: v = s ^ d; break;
        case COMBOP_XNOR: v = static_cast<uint8_t>(~(s ^ d)); break;
        case COMBOP_REPLACE: v = s; break;
      }
      dst[j] = static_cast<uint8_t>((d & ~mask) | (v & mask));
    }
  }
}

}  // namespace jbig2
