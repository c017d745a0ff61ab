// Tint-space samples converted once per distinct pixel, keyed on every
// component of the pixel.

#include "content/content_records.h"
#include "graphics/tint_samples.h"

#include <gtest/gtest.h>

#include <memory>

#include "colour_test_util.h"
#include "support/pdf_builder.h"
#include "graphics/colour_conversion.h"
#include "graphics/colour_types.h"
#include "graphics/function_reader.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Exercises the conversion of tint samples, which rewrites a byte buffer in place and calls a
// converter for pixel values it has not met yet, and the DeviceN conversion of a single sample.
// The first three tests fill a Buf, describe its layout in a TintSamplesTD and pass a lambda as
// the converter, then compare the bytes, the component count and the number of calls or the
// result. The last test opens a small document instead, and its function has to be read into the
// colour context before a sample can be converted with it. A Buf owns its buffer and frees it when
// it goes out of scope.
struct Buf {
  ByteBufferTD b{};
  explicit Buf(const Bytes& bytes) { EXPECT_EQ(AppendByteBuffer(&b, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk); }
  ~Buf() { FreeByteBuffer(&b); }
  Bytes bytes() const { return b.data ? Bytes(b.data, b.data + b.length) : Bytes(); }
};

TEST(TintSamplesTest, MillionPixelsOfThreeTintsConvertThreeTimes) {
  Bytes samples(1000000);
  // The bytes cycle through 0, 100 and 200, so a million pixels hold three distinct values. The
  // last index, 999999, is a multiple of 3, so the buffer ends on the value 0.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>((i % 3) * 100);
  Buf b(samples);
  int calls = 0;
  TintSamplesTD shape;
  shape.pixels = 1000000;
  int32_t comps = 1;
  ASSERT_EQ(ConvertTintSamples(&b.b, shape,
                               [&](std::vector<float>* v) {
                                 // Counts conversions rather than pixels; the count stays at 3
                                 // only if results are reused.
                                 ++calls;
                                 const float t = (*v)[0];
                                 *v = {t, 1.0f - t, 0.5f};
                                 return true;
                               },
                               &comps),
            Status::kOk);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(comps, 3);
  const Bytes out = b.bytes();
  // Fatal on a mismatch, because the iterator ranges below would run outside a shorter buffer.
  ASSERT_EQ(out.size(), 3000000u);
  // Fractions are dropped, not rounded: 0.5 * 255 = 127.5 is written as 127. For byte 200 the
  // second value is 1 - 200/255, which in float comes out just under 55/255 and is written as 54.
  EXPECT_EQ((Bytes(out.begin(), out.begin() + 9)), (Bytes{0, 255, 127, 100, 155, 127, 200, 54, 127}));
  EXPECT_EQ((Bytes(out.end() - 3, out.end())), (Bytes{0, 255, 127}));
}

TEST(TintSamplesTest, PixelsDifferingPastTheSixthComponentAreDistinct) {
  // Eight colorants; the two pixel values differ only in the eighth.
  Bytes a(8, 10), z(8, 10);
  // A key built from the first six components alone would merge the two pixels and give z the
  // result of a.
  z[7] = 200;
  Bytes samples;
  // The two values alternate, so remembering only the previous pixel would cost eight calls
  // instead of two.
  for (int i = 0; i < 4; ++i) {
    samples.insert(samples.end(), a.begin(), a.end());
    samples.insert(samples.end(), z.begin(), z.end());
  }
  Buf b(samples);
  int calls = 0;
  TintSamplesTD shape;
  shape.pixels = 8;
  shape.bytesPerPixel = 8;
  int32_t comps = 8;
  ASSERT_EQ(ConvertTintSamples(&b.b, shape,
                               [&](std::vector<float>* v) {
                                 ++calls;
                                 EXPECT_EQ(v->size(), 8u);
                                 *v = {(*v)[7]};
                                 return true;
                               },
                               &comps),
            Status::kOk);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(comps, 1);
  // One value per pixel shrinks the 64 input bytes to 8. Byte 10 goes in as 10/255 and comes back
  // as 10.
  EXPECT_EQ(b.bytes(), (Bytes{10, 200, 10, 200, 10, 200, 10, 200}));
}

TEST(TintSamplesTest, ValuesTintsAndFailures) {
  // One row per behaviour. Empty values make the converter leave the tints as they came, and fails
  // makes it report failure.
  struct Case {
    const char* what;
    Bytes in;
    bool invertTints, invertOnFailure, fails;
    std::vector<float> values;  // what every conversion gives
    Bytes out;
    int32_t comps;
    int result;
  };
  // In the CMYK row each byte is 255 minus the value: 1.0 gives 0, 0.0 gives 255, and 0.2 is 51,
  // written as 204. In the inverted failure row 0 becomes 255 and 55 becomes 200.
  const std::vector<Case> cases = {
      // Four values are CMYK: written in the inverted convention of CMYK JPEGs.
      {"cmyk inverted", {255}, false, false, false, {1.0f, 0.0f, 0.2f, 0.0f}, {0, 255, 204, 255}, 4, 0},
      // Decode [1 0]: the tint handed on is 1 - byte / 255 (the converter echoes it).
      {"decode reversed", {255, 0}, true, false, false, {}, {0, 255}, 1, 0},
      // A failed conversion keeps the bytes, inverted when the Decode asks.
      {"failure inverted", {0, 55}, false, true, true, {}, {255, 200}, 7, 0},
      {"failure kept", {0, 55}, false, false, true, {}, {0, 55}, 7, 0},
      // Two values make no JPEG: a failure too.
      {"two values", {9}, false, false, false, {0.1f, 0.2f}, {9}, 7, 0},
      // Fewer samples than pixels: refused, nothing read past.
      {"short", {1}, false, false, false, {0.5f}, {1}, 7, 1},
  };
  for (const Case& c : cases) {
    Buf b(c.in);
    TintSamplesTD shape;
    // The name is compared as a std::string because == on two char pointers would compare
    // addresses. That row claims two pixels for its single byte.
    shape.pixels = c.what == std::string("short") ? 2 : static_cast<int64_t>(c.in.size());
    shape.invertTints = c.invertTints;
    shape.invertOnFailure = c.invertOnFailure;
    // No row converts to seven components, so a 7 afterwards shows that the count was left alone.
    int32_t comps = 7;
    const int r = ToPdfResult(ConvertTintSamples(&b.b, shape,
                                     [&](std::vector<float>* v) {
                                       if (c.fails) return false;
                                       if (!c.values.empty()) *v = c.values;
                                       return true;
                                     },
                                     &comps));
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(b.bytes(), c.out) << c.what;
    EXPECT_EQ(comps, c.comps) << c.what;
  }
}

// A DeviceN space of two colorants whose tint transform is object `fn`.
ColorSpaceTD DeviceNSpace(int32_t fn, int32_t alternateFamily, int32_t alternateId) {
  ColorSpaceTD space;
  space.family = CS_DEVICEN;
  space.deviceN = std::make_unique<DeviceNBlockTD>();
  space.deviceN->colorants.resize(2);
  for (ColorantTD& c : space.deviceN->colorants) {
    c.alternateFamily = alternateFamily;
    c.alternateId = alternateId;
    // Both colorants refer to the same function, which takes the two tints together.
    c.tintTransform = ObjRefTD{fn, 0};
  }
  space.deviceN->info.colorantCount = 2;
  // Points into the vector's own storage, so the colorants must not be resized after this.
  // Returning the space is harmless, as the block stays at its heap address when the unique_ptr
  // moves.
  space.deviceN->info.colorants = space.deviceN->colorants.data();
  return space;
}

TEST(TintSamplesTest, DeviceNSampleThroughItsTintTransform) {
  testkit::PdfBuilder b;
  // Two inputs to (first, second, 0).
  const auto fn = b.Stream("<< /FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [2 2] "
                           "/BitsPerSample 8 >>",
                           std::string("\x00\x00\x00\xFF\x00\x00\x00\xFF\x00\xFF\xFF\x00", 12));
  b.Root(b.Object("<< /Type /Catalog >>"));
  colourtest::ColourDoc doc(b.Build());
  ASSERT_EQ(doc.loadResult, 0);
  const ObjRefTD ref{fn.num, 0};
  ObjRefTD key{};
  // Loads the function into the colour context; the conversions below pick it by its index, 0.
  ASSERT_EQ(ReadFunction(ColorReadOf(&doc.ctx), &ref, &ref, &key), Status::kOk);
  ASSERT_FALSE(doc.ctx.colour.functions.empty());

  struct Case {
    const char* what;
    int32_t alternateFamily, alternateId;
    bool withBlock;
    std::vector<float> tints;
    Status result;
    std::vector<float> values;  // checked when the answer is kOk
  };
  const std::vector<Case> cases = {
      {"device alternate: outputs as they are", CS_DEVICERGB, 0, true, {1.0f, 0.0f}, Status::kOk, {1.0f, 0.0f, 0.0f}},
      {"second colorant", CS_DEVICERGB, 0, true, {0.0f, 1.0f}, Status::kOk, {0.0f, 1.0f, 0.0f}},
      {"alternate given by an id the document lacks", 0, 77, true, {1.0f, 0.0f}, Status::kNotApplicable, {}},
      {"no DeviceN block", CS_DEVICERGB, 0, false, {1.0f, 0.0f}, Status::kNotApplicable, {}},
  };
  for (const Case& c : cases) {
    ColorSpaceTD space = DeviceNSpace(fn.num, c.alternateFamily, c.alternateId);
    // Each row builds its own space, so dropping the block here does not reach the next row.
    if (!c.withBlock) space.deviceN.reset();
    std::vector<float> values = c.tints;
    // The vector is both input and output: two tints go in and, on success, the three function
    // outputs replace them.
    EXPECT_EQ(ConvertDeviceNSample(doc.ctx.colour, space, &values, 0), c.result) << c.what;
    if (c.result != Status::kOk) continue;
    ASSERT_EQ(values.size(), c.values.size()) << c.what;
    for (size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], c.values[i], 0.01f) << c.what;
  }
  std::vector<float> values{1.0f, 0.0f};
  // The space is the one that succeeds in the first row, so only the function index can cause the
  // refusal.
  EXPECT_EQ(ConvertDeviceNSample(doc.ctx.colour, DeviceNSpace(fn.num, CS_DEVICERGB, 0), &values, 5), Status::kNotApplicable);  // no such function
}

}  // namespace
