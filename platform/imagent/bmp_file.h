#pragma once
// Reading uncompressed BMP files (BITMAPFILEHEADER and a BITMAPINFOHEADER,
// or a V4/V5 header read by its first 40 bytes; 1, 4, 8, 24 or 32 bits).
// Every offset and size is checked against the bytes given.

#include <cstddef>
#include <cstdint>

#include "imagent/raster.h"

namespace imagent {

inline constexpr size_t kBmpFileHeaderBytes = 14;
inline constexpr size_t kBmpInfoHeaderBytes = 40;

// Where the parts of a checked BMP file lie.
struct BmpLayout {
  uint32_t width = 0;
  uint32_t height = 0;        // rows, whatever their order
  bool topDown = false;       // a negative biHeight
  uint32_t bitCount = 0;      // 1, 4, 8, 24 or 32
  size_t paletteOffset = 0;   // first {B, G, R, 0} entry
  uint32_t paletteCount = 0;  // entries present (0 above 8 bits)
  size_t bitsOffset = 0;      // first row as stored
  size_t stride = 0;          // bytes of a stored row, padded to 4
};

// false for anything but a whole uncompressed BMP of a supported depth within
// the pixel cap.
[[nodiscard]] bool ParseBmp(const uint8_t* data, size_t size, BmpLayout& out);

// The picture as RGB rows top-down; false as ParseBmp.
[[nodiscard]] bool DecodeBmp(const uint8_t* data, size_t size, Raster& out);

}  // namespace imagent
