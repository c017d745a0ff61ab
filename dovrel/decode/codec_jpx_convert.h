#pragma once
// Conversion of decoded JPEG 2000 samples to RGB.

#include <cstdint>

#include "decode/codec_dispatch.h"

// Empties output and appends the samples converted by the request's mode word:
// CMYK (kept as is when Colors is 4), YCbCr and YCCK become RGB and the mode
// word becomes 3; any other mode is appended unchanged. Only whole sample
// groups are converted. 0 or 2.
int ConvertJpxSamples(CodecBufferTD* output, const uint8_t* samples, int32_t length,
                      CodecSpecTD* spec);

// The length ConvertJpxSamples gives `length` sample bytes, with the mode
// word changed as it changes it, for samples nobody reads.
int32_t ConvertedJpxLength(int32_t length, CodecSpecTD* spec);
