#pragma once
// JPEG data through the shared decoder and encoder (imagecodec/): a damaged
// stream comes back as false.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imagent/raster.h"

namespace imagent {

// Any baseline or progressive JPEG as RGB rows top-down. Grey becomes RGB;
// CMYK and YCCK become RGB, taking the samples as inverted when the stream
// carries an Adobe marker. false when damaged or above the pixel cap.
[[nodiscard]] bool DecodeJpeg(const uint8_t* data, size_t size, Raster& out);

// What DecodeJpeg checks before the first scan line (header, pixel cap,
// colour layout), without decoding: the picture's size, or false. Data
// damaged past the headers passes here.
[[nodiscard]] bool ReadJpegLayout(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height);

// A JFIF file (YCbCr, APP0 first) of an RGB picture at the given quality.
[[nodiscard]] bool EncodeJpeg(const Raster& raster, int quality, std::vector<uint8_t>& out);

}  // namespace imagent
