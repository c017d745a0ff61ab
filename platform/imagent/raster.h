#pragma once
// A decoded picture: 8-bit samples, RGB or RGBA, rows top-down and packed.

#include <cstdint>
#include <vector>

namespace imagent {

// Largest picture decoded or written, in pixels; keeps every buffer and every
// 32-bit size derived from it in range.
inline constexpr uint64_t kMaxPixels = uint64_t{1} << 28;

struct Raster {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t channels = 0;  // 3 RGB, 4 RGBA
  std::vector<uint8_t> pixels;
};

// Whether width x height is a non-empty picture within the cap.
[[nodiscard]] inline bool PixelCountAllowed(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

// Turns the picture clockwise by 0, 90, 180 or 270 degrees; false for any
// other angle (the picture is left as it was).
[[nodiscard]] bool RotateClockwise(Raster& raster, int degrees);

}  // namespace imagent
