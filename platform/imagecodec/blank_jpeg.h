#pragma once
// A baseline JPEG of the given size and component count whose blocks are all
// flat, written without samples: for callers that want an image's file shape
// but never its pixels. Each block codes in two bits, so the file is about
// a thirty-second of a byte a pixel and a component, and no row is made.

#include <cstdint>
#include <vector>

namespace imagecodec {

// The file into *out (replaced); false for a size JPEG has not (a side of 0
// or above 65,500) or a component count other than 1, 3 or 4.
[[nodiscard]] bool WriteBlankJpeg(uint32_t width, uint32_t height, int32_t components, std::vector<uint8_t>* out);

}  // namespace imagecodec
