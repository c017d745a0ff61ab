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
  for (int64_t r = 0; r < h; ++r) {
    for (int64_t c = 0; c < w; ++c) {
      const int s = region.GetPixel(sx + c, sy + r);
      const int d = GetPixel(x + c, y + r);
      int v = d;
      switch (op) {
        case COMBOP_OR: v = s | d; break;
        case COMBOP_AND: v = s & d; break;
        case COMBOP_XOR: v = s ^ d; break;
        case COMBOP_XNOR: v = (s ^ d) ^ 1; break;
        case COMBOP_REPLACE: v = s; break;
      }
      SetPixel(x + c, y + r, v);
    }
  }
}

}  // namespace jbig2
