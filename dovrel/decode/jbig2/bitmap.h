#pragma once
// A 1-bit bitmap of the JBIG2 decoder: rows of ((width + 7) / 8) bytes with
// nothing between them, bit 7 the leftmost pixel, 1 black. Its size is
// checked against the codec output limit before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace jbig2 {

enum COMBINATION_OPERATOR : int {
  COMBOP_OR = 0,
  COMBOP_AND = 1,
  COMBOP_XOR = 2,
  COMBOP_XNOR = 3,
  COMBOP_REPLACE = 4,
};

// Codes 1 to 4 name their operator; every other code is OR.
COMBINATION_OPERATOR CombinationOperatorFromCode(unsigned code);

class CJbig2Bitmap {
 public:
  CJbig2Bitmap() = default;
  // Fails with JBIG2_ERR_MEMORY when the size is negative, passes the codec
  // output limit or cannot be allocated.
  CJbig2Bitmap(int64_t width, int64_t height, int fillPixel);
  // Takes rows already decoded (white rows added or extra bytes dropped to
  // fit), so a decoder's buffer becomes the bitmap without a copy.
  CJbig2Bitmap(int64_t width, int64_t height, std::vector<uint8_t>&& rows);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int32_t RowBytes() const { return rowBytes_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  uint8_t* Row(int32_t y) { return bytes_.data() + static_cast<size_t>(y) * rowBytes_; }
  const uint8_t* Row(int32_t y) const { return bytes_.data() + static_cast<size_t>(y) * rowBytes_; }

  // 0 outside the bitmap.
  int GetPixel(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return (bytes_[static_cast<size_t>(y) * rowBytes_ + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
  }
  // Ignored outside the bitmap.
  void SetPixel(int64_t x, int64_t y, int value);

  // Adds white rows up to newHeight (no change when it is not larger).
  void GrowTo(int64_t newHeight);
  // Combines region into this bitmap with its top-left corner at (x, y),
  // clipped to this bitmap.
  void Compose(int64_t x, int64_t y, const CJbig2Bitmap& region, COMBINATION_OPERATOR op);

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t rowBytes_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace jbig2
