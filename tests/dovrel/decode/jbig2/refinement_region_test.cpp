/*
 * Round-trips refinement regions: the test kit codes an image against a reference, the decoder
 * rebuilds it from the same reference, and the packed rows must match byte for byte. One options
 * object feeds both sides, since a different template, offset or prediction flag would make the
 * decoder read the bits under other contexts. A second test uses the coded size to show that
 * typical prediction really leaves pixels out.
 */
#include "decode/jbig2/refinement_region.h"

#include <gtest/gtest.h>

#include <string>

#include "support/jbig2_writer.h"

namespace jbig2 {
namespace {

CJbig2Bitmap ToBitmap(const testkit::Jbig2Image& image) {
  CJbig2Bitmap b(image.width, image.height, 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) b.SetPixel(x, y, image.Get(x, y));
  return b;
}

std::string Packed(const CJbig2Bitmap& b) { return std::string(b.Bytes().begin(), b.Bytes().end()); }

struct Refined {
  CJbig2Bitmap bitmap;
  int64_t bytesFetched = 0;
};

// The parameters hold only a pointer to the reference, so it has to live until the decode returns.
// The contexts are new for each call, as the decoder must start from the same state as the
// encoder.
Refined Refine(const std::string& coded, const testkit::Jbig2Image& image, const CJbig2Bitmap& reference,
               const testkit::Jbig2RefinementOptions& o) {
  Jbig2RefinementParamsTD p;
  p.GRW = image.width;
  p.GRH = image.height;
  p.GRTEMPLATE = o.templ;
  p.GRREFERENCE = &reference;
  p.GRREFERENCEDX = o.dx;
  p.GRREFERENCEDY = o.dy;
  p.TPGRON = o.tpgron;
  // Two x, y pairs are copied whatever the template, so the options must hold four numbers even
  // for template 1.
  for (int i = 0; i < 4; ++i) p.GRAT[i] = o.at[i];
  CJbig2ArithDecoder decoder(
      CJbig2DataView(reinterpret_cast<const uint8_t*>(coded.data()), static_cast<int64_t>(coded.size())));
  auto contexts = NewRefinementContexts(o.templ);
  Refined r;
  r.bitmap = DecodeRefinementBitmap(p, decoder, contexts);
  r.bytesFetched = decoder.BytesFetched();
  return r;
}

// Both templates, with and without typical prediction, moved adaptive
// pixels and a reference offset from the region.
TEST(Jbig2RefinementRegion, DecodesBothTemplates) {
  struct Case {
    int templ;
    bool tpgron;
    std::vector<int> at;
    int dx, dy;
  };
  const Case cases[] = {
      {0, false, {-1, -1, -1, -1}, 0, 0}, {0, true, {-1, -1, -1, -1}, 0, 0}, {0, false, {2, -1, -2, 1}, 3, -2},
      {0, true, {-3, 0, 1, 2}, -1, 1},    {1, false, {-1, -1, -1, -1}, 0, 0}, {1, true, {-1, -1, -1, -1}, 2, 2},
  };
  for (const Case& c : cases) {
    const auto reference = testkit::Jbig2Image::Random(41, 23, 11);
    // With offset 3, -2, pixel (10, 10) starts from reference pixel (7, 12). The flip rule hits
    // one or two pixels in each row, so typical prediction meets exceptions as well as matches.
    auto image = testkit::Jbig2Image(41, 23);
    // The picture, moved by the offset, with some pixels changed.
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 41; ++x) image.Set(x, y, reference.Get(x - c.dx, y - c.dy) ^ ((x * 7 + y * 3) % 23 == 0));
    testkit::Jbig2RefinementOptions o;
    o.templ = c.templ;
    o.tpgron = c.tpgron;
    o.at = c.at;
    o.dx = c.dx;
    o.dy = c.dy;
    const CJbig2Bitmap ref = ToBitmap(reference);
    EXPECT_EQ(Packed(Refine(testkit::Jbig2RefinementData(image, reference, o), image, ref, o).bitmap), image.Packed())
        << "template " << c.templ << " tpgron " << c.tpgron << " offset " << c.dx << "," << c.dy;
  }
}

// Under typical prediction a pixel over an all-black reference block is
// black without a coded bit: a black region inside a larger black
// reference codes only the row toggles.
TEST(Jbig2RefinementRegion, TypicalPredictionOverAUniformBlock) {
  // With offset -3, -3 the 3 by 3 blocks cover reference columns 2 to 67 and rows 2 to 35, all
  // inside 70 by 40, so even the image's edge pixels see only black.
  testkit::Jbig2Image reference(70, 40);
  for (auto& p : reference.pixels) p = 1;
  testkit::Jbig2Image image(64, 32);
  for (auto& p : image.pixels) p = 1;
  testkit::Jbig2RefinementOptions o;
  o.tpgron = true;
  o.dx = -3;
  o.dy = -3;
  const std::string coded = testkit::Jbig2RefinementData(image, reference, o);
  const Refined r = Refine(coded, image, ToBitmap(reference), o);
  EXPECT_EQ(Packed(r.bitmap), image.Packed());
  EXPECT_LE(coded.size(), 4u);
  // Without prediction all 2048 pixels are coded, so the larger result ties the small size above
  // to prediction.
  o.tpgron = false;
  EXPECT_GT(testkit::Jbig2RefinementData(image, reference, o).size(), coded.size());
}

}  // namespace
}  // namespace jbig2
