// Recognises picture files and reads the size they want to be shown at.
#pragma once

#include <cstdint>
#include <span>

#include "sheetwright/sheet_model.h"

namespace sheetwright {

ImageFormat DetectImageFormat(std::span<const unsigned char> bytes);

struct ImageSize {
  std::uint32_t width = 0;  // pixels
  std::uint32_t height = 0;
  double xDpi = 96.0;
  double yDpi = 96.0;
};

// False when the header is too short or damaged to tell.
[[nodiscard]] bool ReadImageSize(std::span<const unsigned char> bytes, ImageFormat format, ImageSize& out);

}  // namespace sheetwright
