#pragma once
// The JPEG encoder: samples (rows top to bottom, components interleaved, one
// byte each, no padding) to a JFIF file in memory.

#include <cstdint>
#include <vector>

namespace imagecodec {

struct JpegEncodeRequestTD {
  const uint8_t* samples = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t components = 0;  // 1 to 4
  int32_t space = 0;       // libjpeg's J_COLOR_SPACE of the samples
  int32_t quality = 75;
  // Non-zero unit: the density written into the JFIF header.
  int32_t densityUnit = 0;
  int32_t xDensity = 0;
  int32_t yDensity = 0;
  bool ycbcr = false;  // stored as YCbCr whatever the samples (RGB always is)
  bool progressive = false;
};

// The file into *out (replaced); false when libjpeg refuses.
[[nodiscard]] bool EncodeJpeg(const JpegEncodeRequestTD& request, std::vector<uint8_t>* out);

}  // namespace imagecodec
