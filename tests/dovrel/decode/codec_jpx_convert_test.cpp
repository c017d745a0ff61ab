/*
 * Checks how decoded JPEG 2000 samples become output bytes for each colour mode, and that the mode
 * word is updated to match what was written. Each case runs twice on a fresh spec: once
 * converting, once only computing the length, and the two must agree on both size and mode.
 */
#include <gtest/gtest.h>

#include "codec_test_util.h"
#include "decode/codec_jpx_convert.h"

namespace {

using namespace codectest;

TEST(CodecJpxConvert, ByColourMode) {
  struct Case {
    const char* name;
    int32_t mode;
    int32_t colors;
    Bytes samples;
    Bytes out;
    int32_t modeAfter;
  };
  // CMYK stays as it is only when four colours are asked for, but YCCK becomes RGB even then: 8
  // bytes in, 6 out. Six CMYK bytes make one whole group, hence 3 bytes out.
  const Case cases[] = {
      {"CMYK kept with four colours", CODEC_MODE_CMYK, 4, {0, 0, 0, 255, 1, 2, 3, 4}, {0, 0, 0, 255, 1, 2, 3, 4},
       CODEC_MODE_CMYK},
      {"CMYK black to RGB", CODEC_MODE_CMYK, 3, {0, 0, 0, 255}, {0, 0, 0}, CODEC_MODE_RGB},
      {"CMYK white and cyan", CODEC_MODE_CMYK, 3, {0, 0, 0, 0, 255, 0, 0, 0}, {255, 255, 255, 0, 255, 255},
       CODEC_MODE_RGB},
      {"CMYK partial group dropped", CODEC_MODE_CMYK, 3, {0, 0, 0, 0, 9, 9}, {255, 255, 255}, CODEC_MODE_RGB},
      // Mid grey: green comes out just below 128 and is truncated, not
      // rounded; Cr 255 pushes red above 255.
      {"YCbCr", CODEC_MODE_YCBCR, 3, {128, 128, 128, 200, 128, 255}, {128, 127, 128, 255, 140, 200},
       CODEC_MODE_RGB},
      {"YCCK", CODEC_MODE_YCCK, 4, {255, 128, 128, 0, 0, 128, 128, 0}, {255, 254, 255, 0, 0, 0},
       CODEC_MODE_RGB},
      {"grey unchanged", CODEC_MODE_GRAY, 1, {1, 2, 3}, {1, 2, 3}, CODEC_MODE_GRAY},
  };
  for (const Case& c : cases) {
    Buffer out(B("old"));
    CodecSpecTD spec;
    spec.colorMode = c.mode;
    spec.params.colors = c.colors;
    // The table is const and the conversion takes a mutable pointer, so it works on a copy.
    Bytes samples = c.samples;
    EXPECT_EQ(ConvertJpxSamples(out.get(), samples.data(), static_cast<int32_t>(samples.size()), &spec),
              CODEC_OK)
        << c.name;
    EXPECT_EQ(out.bytes(), c.out) << c.name;
    EXPECT_EQ(spec.colorMode, c.modeAfter) << c.name;

    // Sized only: the same length and mode word.
    CodecSpecTD sized;
    sized.colorMode = c.mode;
    sized.params.colors = c.colors;
    EXPECT_EQ(ConvertedJpxLength(static_cast<int32_t>(c.samples.size()), &sized), static_cast<int32_t>(c.out.size()))
        << c.name;
    EXPECT_EQ(sized.colorMode, c.modeAfter) << c.name;
  }
}

}  // namespace
