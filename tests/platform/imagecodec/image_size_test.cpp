// The checked image size: products of sizes read from files never wrap, and
// an image past the limit is refused rather than sized wrong.

#include <cstdint>

#include <gtest/gtest.h>

#include "imagecodec/image_size.h"

namespace {

using imagecodec::CheckedImageSize;
using imagecodec::DataCanGive;
using imagecodec::ImageSizeTD;

constexpr int64_t kLimit = 256 * 1024 * 1024;

// One call and its expected answer. The last three fields are compared only when fits is true;
// refused cases fill them with zeros.
struct SizeCase {
  const char* name;
  int64_t width, height, components, bits, limit;
  bool fits;
  int64_t pixels, rowBytes, bytes;
};

// Rows round up to whole bytes: 9 pixels of 1 bit take 2 bytes, so 3 rows take 6, and 5 pixels of
// 3 x 5 bits are 75 bits, or 10 bytes. The limit is inclusive and binds the pixel count as well as
// the bytes: 64 x 2 at one bit is just 16 bytes, yet its 128 pixels exceed 64. A limit of 0
// refuses the image; it does not mean unlimited.
TEST(ImageSizeTest, SizesFitOrAreRefused) {
  const SizeCase cases[] = {
      {"one bit, row padded", 9, 3, 1, 1, kLimit, true, 27, 2, 6},
      {"rgb", 100, 50, 3, 8, kLimit, true, 5000, 300, 15000},
      {"cmyk 16 bits", 7, 2, 4, 16, kLimit, true, 14, 56, 112},
      {"odd depth", 5, 1, 3, 5, kLimit, true, 5, 10, 10},
      {"bytes at the limit", 16, 4, 1, 8, 64, true, 64, 16, 64},
      {"bytes past the limit", 16, 5, 1, 8, 64, false, 0, 0, 0},
      {"pixels past the limit at one bit", 64, 2, 1, 1, 64, false, 0, 0, 0},
      {"int max square, cmyk 16", INT32_MAX, INT32_MAX, 4, 16, kLimit, false, 0, 0, 0},
      {"int max square, no limit", INT32_MAX, INT32_MAX, 32, 32, INT64_MAX, false, 0, 0, 0},
      {"int max wide row", INT32_MAX, 1, 32, 32, INT64_MAX, true, INT32_MAX, int64_t{INT32_MAX} * 128,
       int64_t{INT32_MAX} * 128},
      {"past int max", int64_t{INT32_MAX} + 1, 1, 1, 1, INT64_MAX, false, 0, 0, 0},
      {"zero width", 0, 5, 1, 8, kLimit, false, 0, 0, 0},
      {"negative height", 5, -1, 1, 8, kLimit, false, 0, 0, 0},
      {"no components", 5, 5, 0, 8, kLimit, false, 0, 0, 0},
      {"too many components", 5, 5, 33, 8, kLimit, false, 0, 0, 0},
      {"zero bits", 5, 5, 1, 0, kLimit, false, 0, 0, 0},
      {"too many bits", 5, 5, 1, 33, kLimit, false, 0, 0, 0},
      {"no limit", 5, 5, 1, 8, 0, false, 0, 0, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // No accepted case expects -1, so a leftover value shows that the function did not write its
    // result.
    ImageSizeTD size{-1, -1, -1};
    EXPECT_EQ(CheckedImageSize(c.width, c.height, c.components, c.bits, c.limit, &size), c.fits);
    if (c.fits) {
      EXPECT_EQ(size.pixels, c.pixels);
      EXPECT_EQ(size.rowBytes, c.rowBytes);
      EXPECT_EQ(size.bytes, c.bytes);
    } else {
      EXPECT_EQ(size.pixels, -1);  // untouched
    }
  }
}

// The data suffice when present times expansion reaches needed: 1 x 1032 covers 1032 but not 1033.
// An expansion of 0 means no bound is known, so even 0 bytes pass for 1000000. Needing nothing
// passes too.
TEST(ImageSizeTest, DataGiveWhatTheirExpansionAllows) {
  struct {
    int64_t present, expansion, needed;
    bool enough;
  } cases[] = {
      {10, 1, 10, true},  {9, 1, 10, false},     {1, 1032, 1032, true}, {1, 1032, 1033, false},
      {0, 1, 1, false},   {0, 0, 1000000, true}, {8, 0, INT64_MAX, true}, {8, 4096, INT64_MAX, false},
      {5, 1, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.present << " x " << c.expansion << " for " << c.needed);
    EXPECT_EQ(DataCanGive(c.present, c.expansion, c.needed), c.enough);
  }
}

}  // namespace
