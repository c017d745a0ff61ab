#pragma once
// Comparison of bilevel rows for the fax codec tests.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace codectest {

// Pixels only: the bits after a row's last pixel have no meaning.
inline bool SamePixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t columns,
                       int32_t rows) {
  const size_t stride = (static_cast<size_t>(columns) + 7) / 8;
  if (a.size() != stride * rows || b.size() != stride * rows) return false;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x) {
      const size_t at = y * stride + x / 8;
      const int bit = 0x80 >> (x % 8);
      if ((a[at] & bit) != (b[at] & bit)) return false;
    }
  return true;
}

}  // namespace codectest
