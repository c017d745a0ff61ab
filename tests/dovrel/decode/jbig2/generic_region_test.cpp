#include "decode/jbig2/generic_region.h"

#include <gtest/gtest.h>

#include <string>

#include "decode/codec_buffer.h"
#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/work_budget.h"
#include "support/jbig2_writer.h"

namespace jbig2 {
namespace {

std::string Packed(const CJbig2Bitmap& b) { return std::string(b.Bytes().begin(), b.Bytes().end()); }

CJbig2Bitmap Decode(const std::string& coded, const Jbig2GenericParamsTD& params) {
  CJbig2ArithDecoder decoder(CJbig2DataView(reinterpret_cast<const uint8_t*>(coded.data()),
                                            static_cast<int64_t>(coded.size())));
  auto contexts = NewGenericContexts(params.GBTEMPLATE);
  return DecodeGenericBitmap(params, decoder, contexts);
}

Jbig2GenericParamsTD Params(const testkit::Jbig2Image& image, int templ, bool tpgdon, const std::vector<int>& at) {
  Jbig2GenericParamsTD p;
  p.GBW = image.width;
  p.GBH = image.height;
  p.GBTEMPLATE = templ;
  p.TPGDON = tpgdon;
  for (size_t i = 0; i < at.size() && i < 8; ++i) p.GBAT[i] = at[i];
  return p;
}

// MMR data decodes with black 1; an EOFB or zero bits end the rows and
// the rest stay white; the bytes used run through the EOFB only.
TEST(Jbig2GenericRegion, DecodesMmrData) {
  const testkit::Jbig2Image image = testkit::Jbig2Image::Random(37, 13, 5);
  testkit::Jbig2Image top(37, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 37; ++x) top.Set(x, y, image.Get(x, y));
  testkit::Jbig2Image topOnly(37, 13);
  topOnly.pixels.assign(top.pixels.begin(), top.pixels.end());
  topOnly.pixels.resize(static_cast<size_t>(37) * 13, 0);
  const std::string full = testkit::Jbig2MmrData(image);
  const std::string half = testkit::Jbig2MmrData(top);
  struct Case {
    const char* what;
    std::string data;
    std::string expected;
    int64_t consumed;
  };
  const Case cases[] = {
      {"the whole image", full, image.Packed(), static_cast<int64_t>(full.size())},
      {"bytes after the EOFB are left", full + "\x12\x34", image.Packed(), static_cast<int64_t>(full.size())},
      {"an EOFB after six rows", half, topOnly.Packed(), static_cast<int64_t>(half.size())},
      {"zero bits", std::string(4, '\0'), std::string(5 * 13, '\0'), -1},
  };
  for (const Case& c : cases) {
    const CJbig2DataView view(reinterpret_cast<const uint8_t*>(c.data.data()), static_cast<int64_t>(c.data.size()));
    int64_t consumed = -1;
    EXPECT_EQ(Packed(DecodeMmrGenericBitmap(37, 13, view, &consumed)), c.expected) << c.what;
    if (c.consumed >= 0) {
      EXPECT_EQ(consumed, c.consumed) << c.what;
    }
  }
}

// Every template, with and without typical prediction, with the nominal
// adaptive pixels and with moved ones, over widths that end inside a byte.
TEST(Jbig2GenericRegion, DecodesEveryTemplate) {
  struct Case {
    int templ;
    bool tpgdon;
    std::vector<int> at;  // empty: nominal
    int width, height;
  };
  const Case cases[] = {
      {0, false, {}, 37, 23},
      {0, true, {}, 64, 40},
      {0, false, {-1, -2, 4, -1, -5, -3, 1, -1}, 50, 30},
      {1, false, {}, 29, 17},
      {1, true, {-2, -1}, 71, 33},
      {2, false, {}, 8, 9},
      {2, true, {1, -3}, 45, 21},
      {3, false, {}, 33, 19},
      {3, true, {-6, -1}, 100, 44},
  };
  for (const Case& c : cases) {
    const auto image = testkit::Jbig2Image::Random(c.width, c.height, static_cast<uint32_t>(c.width * 7 + c.templ));
    testkit::Jbig2GenericOptions options;
    options.templ = c.templ;
    options.tpgdon = c.tpgdon;
    options.at = c.at;
    const std::string coded = testkit::Jbig2GenericData(image, options);
    const auto at = c.at.empty() ? testkit::Jbig2NominalAt(c.templ) : c.at;
    const CJbig2Bitmap bitmap = Decode(coded, Params(image, c.templ, c.tpgdon, at));
    ASSERT_EQ(bitmap.Width(), c.width);
    ASSERT_EQ(bitmap.Height(), c.height);
    EXPECT_EQ(Packed(bitmap), image.Packed()) << "template " << c.templ << " tpgdon " << c.tpgdon;
  }
}

// Typical prediction: a first row that is white is coded as "same as the
// row above" (LTP 1) and comes out white with nothing else decoded for it.
TEST(Jbig2GenericRegion, TypicalPredictionOnTheFirstRow) {
  testkit::Jbig2Image image(20, 3);
  image.Set(5, 1);
  image.Set(6, 2);
  testkit::Jbig2GenericOptions options;
  options.tpgdon = true;
  const CJbig2Bitmap bitmap =
      Decode(testkit::Jbig2GenericData(image, options), Params(image, 0, true, testkit::Jbig2NominalAt(0)));
  EXPECT_EQ(Packed(bitmap), image.Packed());
}

// Skipped pixels are white and take no coded bit.
TEST(Jbig2GenericRegion, SkippedPixelsStayWhite) {
  auto image = testkit::Jbig2Image::Random(30, 12, 5);
  testkit::Jbig2Image skip(30, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; x += 3) skip.Set(x, y);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    if (skip.pixels[i]) image.pixels[i] = 0;
  testkit::Jbig2GenericOptions options;
  options.templ = 1;
  options.skip = &skip;
  CJbig2Bitmap skipBitmap(30, 12, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 30; ++x) skipBitmap.SetPixel(x, y, skip.Get(x, y));
  auto params = Params(image, 1, false, testkit::Jbig2NominalAt(1));
  params.USESKIP = true;
  params.SKIP = &skipBitmap;
  EXPECT_EQ(Packed(Decode(testkit::Jbig2GenericData(image, options), params)), image.Packed());
}

// A bitmap larger than the codec output limit is refused before anything
// is decoded or allocated.
TEST(Jbig2GenericRegion, RefusesABitmapBeyondTheOutputLimit) {
  Jbig2GenericParamsTD params;
  params.GBW = 0xFFFFFFFFll;
  params.GBH = 0xFFFFFFFFll;
  const uint8_t data[] = {0};
  CJbig2ArithDecoder decoder(CJbig2DataView(data, 1));
  auto contexts = NewGenericContexts(0);
  try {
    DecodeGenericBitmap(params, decoder, contexts);
    FAIL() << "no failure";
  } catch (const Jbig2Error& e) {
    EXPECT_EQ(e.code, JBIG2_ERR_MEMORY);
  }
  params.GBW = 8 * 1024;
  params.GBH = GetCodecOutputLimit() / 1024 + 1;
  EXPECT_THROW(DecodeGenericBitmap(params, decoder, contexts), Jbig2Error);
}

// A region of no width holds no pixels but still walks its rows: the rows
// count against the work one decoding may spend.
TEST(Jbig2GenericRegion, RowsOfNoWidthCountAgainstTheWork) {
  Jbig2GenericParamsTD params;
  params.GBW = 0;
  params.GBH = 1 << 30;
  params.TPGDON = true;
  const uint8_t data[] = {0};
  CJbig2ArithDecoder decoder(CJbig2DataView(data, 1));
  auto contexts = NewGenericContexts(0);
  CJbig2WorkScope scope;
  try {
    DecodeGenericBitmap(params, decoder, contexts);
    FAIL() << "no failure";
  } catch (const Jbig2Error& e) {
    EXPECT_EQ(e.code, JBIG2_ERR_MEMORY);
  }
}

}  // namespace
}  // namespace jbig2
