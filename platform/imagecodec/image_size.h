#pragma once
// The sizes of an image's samples, computed once with every product checked:
// the width, height, component count and sample depth come from files, and
// their products overflow 64 bits long before a buffer could hold them.

#include <cstdint>

namespace imagecodec {

struct ImageSizeTD {
  int64_t pixels = 0;    // width x height
  int64_t rowBytes = 0;  // one row of packed samples, in whole bytes
  int64_t bytes = 0;     // rowBytes x height
};

// Largest component count and sample depth an image may give.
constexpr int64_t kMaxSizedComponents = 32;
constexpr int64_t kMaxSizedBits = 32;

// width x height pixels of `components` samples of `bits` each. False, with
// *size untouched, when a value is below 1 or above its largest, or when the
// pixels or the bytes pass `limit`.
[[nodiscard]] bool CheckedImageSize(int64_t width, int64_t height, int64_t components, int64_t bits, int64_t limit,
                                    ImageSizeTD* size);

// Whether `present` bytes, each of which decoding turns into at most
// `expansion` bytes, can give `needed` bytes. Expansion 0 knows no bound.
[[nodiscard]] bool DataCanGive(int64_t present, int64_t expansion, int64_t needed);

}  // namespace imagecodec
