#pragma once
// The PNG encoder: rows top-down of the given depth and colour type, with an
// optional palette, transparency, resolution and sRGB chunk, handed to the
// caller's writer as libpng makes them.

#include <cstddef>
#include <cstdint>

#include "dynload/libpng_entries.h"

namespace imagecodec {

// Takes the next n bytes of the file; false stops the encoding as failed.
using PngWriter = bool (*)(void* context, const uint8_t* data, size_t n);

struct PngEncodeRequestTD {
  uint32_t width = 0;
  uint32_t height = 0;
  int bitDepth = 8;
  int colourType = PNG_COLOR_TYPE_RGB;
  uint8_t* const* rows = nullptr;  // height rows, top-down
  const png_color* palette = nullptr;
  int paletteCount = 0;
  const png_byte* trans = nullptr;
  int transCount = 0;
  // Non-zero: pixels per metre written as a pHYs chunk.
  uint32_t resX = 0;
  uint32_t resY = 0;
  int compressionLevel = -1;  // zlib's 0 to 9; -1 leaves libpng's default
  bool srgb = false;          // an sRGB chunk, perceptual intent
};

// The file through writer; false when libpng or the writer refuses.
[[nodiscard]] bool EncodePng(const PngEncodeRequestTD& request, PngWriter writer, void* context);

}  // namespace imagecodec
