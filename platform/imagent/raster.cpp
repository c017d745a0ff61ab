/*
 * Turns a packed raster by quarter turns, copying each pixel to its new place in a second buffer.
 * The raster changes only at the end, so every refusal leaves it as it was.
 */
#include "imagent/raster.h"

#include <cstring>

namespace imagent {

bool RotateClockwise(Raster& raster, int degrees) {
  if (degrees == 0) return true;
  if (degrees != 90 && degrees != 180 && degrees != 270) return false;
  const size_t w = raster.width, h = raster.height, c = raster.channels;
  if (raster.pixels.size() != w * h * c) return false;
  std::vector<uint8_t> out(raster.pixels.size());
  const size_t outWidth = degrees == 180 ? w : h;
  for (size_t y = 0; y < h; ++y) {
    for (size_t x = 0; x < w; ++x) {
      size_t dx = 0, dy = 0;
      switch (degrees) {
        case 90: dx = h - 1 - y; dy = x; break;
        case 180: dx = w - 1 - x; dy = h - 1 - y; break;
        default: dx = y; dy = w - 1 - x; break;  // 270
      }
      // Example: 3 x 2 turned by 90 has outWidth 2, and pixel (0, 0) goes to dx = 1, dy = 0, the
      // top right corner.
      std::memcpy(&out[(dy * outWidth + dx) * c], &raster.pixels[(y * w + x) * c], c);
    }
  }
  raster.pixels.swap(out);
  if (degrees != 180) std::swap(raster.width, raster.height);
  return true;
}

}  // namespace imagent
