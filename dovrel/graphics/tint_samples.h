#pragma once
// Samples of tint-based spaces (Separation, DeviceN) converted once per
// distinct pixel value: the key is every byte of the pixel, however many
// components it has.

#include <cstdint>
#include <functional>
#include <vector>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"
#include "graphics/graphics_bounds.h"

// Turns a pixel's tints (0..1) into the values of its alternate space; false
// when it cannot.
using TintConvertFn = std::function<bool(std::vector<float>* values)>;

struct TintSamplesTD {
  int64_t pixels = 0;
  int32_t bytesPerPixel = 1;
  bool invertTints = false;     // Decode runs from 1 to 0
  bool invertOnFailure = false; // the first Decode number is below 0.01
};

// Replaces the samples by one to four bytes a pixel (the count the first
// conversion gives, in *components): v x 255, or 255 - v x 255 for four
// values (the inverted convention of CMYK JPEGs). When a conversion fails
// the samples keep their bytes (inverted when asked) and *components is
// left. kNotApplicable when the samples are shorter than the pixels, or
// kNoMemory.
[[nodiscard]] Status ConvertTintSamples(ByteBufferTD* samples, const TintSamplesTD& shape,
                                        const TintConvertFn& convert, int32_t* components);
