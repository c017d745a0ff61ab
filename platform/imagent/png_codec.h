#pragma once
// PNG files: read through libpng's memory interface, written by the shared
// encoder (imagecodec/png_encoder.h). libpng errors come back as
// false, never as an abort.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagent/raster.h"

namespace imagent {

// Any PNG as RGBA rows top-down; false when damaged or above the pixel cap.
[[nodiscard]] bool DecodePng(const uint8_t* data, size_t size, Raster& out);

// An 8-bit RGB or RGBA PNG file of the picture.
[[nodiscard]] bool EncodePng(const Raster& raster, std::vector<uint8_t>& out);

}  // namespace imagent
