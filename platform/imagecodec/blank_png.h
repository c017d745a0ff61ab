#pragma once
// A PNG of the given layout whose samples are all zero, written without
// rows: for callers that want an image's file shape but never its pixels.
// Its compressed data is a run of repeated matches, so its cost grows with
// the image's size divided by 258, and no row buffer is made.

#include <cstddef>
#include <cstdint>

#include "imagecodec/png_encoder.h"

namespace imagecodec {

struct BlankPngRequestTD {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 8;  // 1, 2, 4, 8 or 16
  int colourType = PNG_COLOR_TYPE_RGB_ALPHA;
  const png_color* palette = nullptr;  // with colour type PNG_COLOR_TYPE_PALETTE
  int paletteCount = 0;
  const png_byte* trans = nullptr;
  int transCount = 0;
  uint32_t resX = 0;  // non-zero: pixels per metre written as a pHYs chunk
  uint32_t resY = 0;
};

// The file through writer; false for a layout PNG has not, or when the
// writer refuses.
[[nodiscard]] bool WriteBlankPng(const BlankPngRequestTD& request, PngWriter writer, void* context);

}  // namespace imagecodec
