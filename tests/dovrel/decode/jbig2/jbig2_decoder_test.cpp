#include "decode/jbig2/jbig2_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "decode/jbig2/work_budget.h"
#include "support/jbig2_writer.h"

namespace {

using testkit::Jbig2Be32;
using testkit::Jbig2GenericOptions;
using testkit::Jbig2GenericRegion;
using testkit::Jbig2Image;
using testkit::Jbig2PageInfo;
using testkit::Jbig2RegionInfo;
using testkit::Jbig2Segment;

constexpr int kPageInfo = 48;
constexpr int kEndOfPage = 49;
constexpr int kEndOfStripe = 50;
constexpr int kImmediateGeneric = 38;
constexpr int kIntermediateGeneric = 36;

struct Decoded {
  int rc = -1;
  std::string bytes;
};

Decoded Decode(const std::string& data) {
  // An exact-size heap copy, so a read past the end shows under ASan.
  auto* copy = static_cast<unsigned char*>(std::malloc(data.empty() ? 1 : data.size()));
  std::copy(data.begin(), data.end(), copy);
  unsigned char* block = nullptr;
  int64_t length = 0;
  Decoded d;
  d.rc = DecodeJbig2(copy, static_cast<int64_t>(data.size()), &block, &length);
  if (block != nullptr) d.bytes.assign(reinterpret_cast<char*>(block), static_cast<size_t>(length));
  std::free(block);
  std::free(copy);
  return d;
}

// An immediate generic region segment of image at (x, y).
std::string Region(uint32_t number, const Jbig2Image& image, int32_t x, int32_t y, uint8_t op = 0,
                   const std::vector<uint32_t>& refs = {}) {
  Jbig2GenericOptions options;
  options.templ = 2;
  return Jbig2Segment(number, kImmediateGeneric, refs, 1,
                      Jbig2RegionInfo(image.width, image.height, x, y, op) + Jbig2GenericRegion(image, options));
}

Jbig2Image Filled(int w, int h) {
  Jbig2Image image(w, h);
  for (auto& p : image.pixels) p = 1;
  return image;
}

// The picture of a page after drawing: start from white (or black), set pixels.
Jbig2Image Page(int w, int h, int fill = 0) {
  Jbig2Image image(w, h);
  for (auto& p : image.pixels) p = static_cast<uint8_t>(fill);
  return image;
}

TEST(Jbig2Decoder, TooShortInputHasNoPage) {
  for (const std::string& data : {std::string(), std::string(10, '\0'), Jbig2Segment(0, kEndOfPage, {}, 1, "")}) {
    EXPECT_EQ(Decode(data).rc, 1) << data.size();
  }
}

TEST(Jbig2Decoder, PageInformationAloneGivesTheDefaultPixel) {
  EXPECT_EQ(Decode(Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(10, 2))).bytes, std::string(4, '\0'));
  EXPECT_EQ(Decode(Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(10, 2, 0x04))).bytes, std::string(4, '\xFF'));
}

// Regions are clipped to the page on every side and combined with their operator.
TEST(Jbig2Decoder, PlacesRegionsClippedAndCombined) {
  Jbig2Image region = Jbig2Image::Random(12, 5, 3);
  const std::string page = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(20, 6));

  Jbig2Image expected = Page(20, 6);
  for (int y = 0; y < 5; ++y)
    for (int x = 3; x < 12; ++x) expected.Set(x - 3, y + 2, region.Get(x, y));
  EXPECT_EQ(Decode(page + Region(1, region, -3, 2)).bytes, expected.Packed()) << "left and bottom edges";

  expected = Page(20, 6);
  for (int y = 1; y < 5; ++y)
    for (int x = 0; x < 6; ++x) expected.Set(x + 14, y - 1, region.Get(x, y));
  EXPECT_EQ(Decode(page + Region(1, region, 14, -1)).bytes, expected.Packed()) << "right and top edges";

  // XNOR of a white region on a white page blackens exactly the covered pixels.
  expected = Page(20, 6);
  for (int y = 1; y < 4; ++y)
    for (int x = 5; x < 9; ++x) expected.Set(x, y);
  EXPECT_EQ(Decode(page + Region(1, Jbig2Image(4, 3), 5, 1, 3)).bytes, expected.Packed());

  // REPLACE over a black page puts white back.
  const std::string blackPage = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(24, 6, 0x04));
  expected = Page(24, 6, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) expected.Set(x, y, 0);
  EXPECT_EQ(Decode(blackPage + Region(1, Jbig2Image(3, 2), 0, 0, 4)).bytes, expected.Packed());
}

TEST(Jbig2Decoder, SegmentStructure) {
  const Jbig2Image dot = Filled(2, 2);
  const std::string page = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(8, 2));
  const std::string drawn = Decode(page + Region(1, dot, 0, 0)).bytes;
  ASSERT_EQ(drawn, std::string("\xC0\xC0", 2));
  struct Case {
    const char* what;
    std::string data;
    std::string expected;  // empty: failure
  };
  Jbig2GenericOptions mmr;
  mmr.mmr = true;
  const Case cases[] = {
      {"end of page ends the stream", page + Jbig2Segment(1, kEndOfPage, {}, 1, "") + Region(2, dot, 0, 0),
       std::string(2, '\0')},
      {"an unknown type is skipped by its length", page + Jbig2Segment(1, 33, {}, 1, std::string(20, '\x55')) +
                                                       Region(2, dot, 0, 0), drawn},
      {"a region before any page", Region(1, dot, 0, 0) + page, ""},
      {"2-byte referred-to numbers", page + Jbig2Segment(65535, kIntermediateGeneric, {}, 1,
                                                          Jbig2RegionInfo(2, 2, 0, 0, 0) +
                                                              Jbig2GenericRegion(dot, {})) +
                                         Region(65536, dot, 0, 0, 0, {65535}), drawn},
      {"the long referred-to form", page + Region(300, dot, 0, 0, 0, {1, 2, 3, 4, 5}), drawn},
      {"a second page takes the later regions", page + Jbig2Segment(1, kPageInfo, {}, 2, Jbig2PageInfo(8, 2)) +
                                                    Region(2, dot, 0, 0), std::string(2, '\0')},
      {"the file header of the sequential organisation",
       std::string("\x97JB2\r\n\x1A\n\x01", 9) + Jbig2Be32(1) + page + Region(1, dot, 0, 0), drawn},
      {"the random-access organisation", std::string("\x97JB2\r\n\x1A\n\x02", 9) + page + Region(1, dot, 0, 0),
       ""},
      // MMR regions: no adaptive pixel bytes before the data; with an
      // unknown length the data ends at 0x00 0x00 and the row count.
      {"an MMR region", page + Jbig2Segment(1, kImmediateGeneric, {}, 1,
                                            Jbig2RegionInfo(2, 2, 0, 0, 0) + Jbig2GenericRegion(dot, mmr)),
       drawn},
      {"an MMR region of unknown length",
       page + Jbig2Segment(1, kImmediateGeneric, {}, 1,
                           Jbig2RegionInfo(2, 0xFFFFFFFF, 0, 0, 0) + Jbig2GenericRegion(dot, mmr) +
                               std::string(2, '\0') + Jbig2Be32(2),
                           0xFFFFFFFF) +
           Region(2, Jbig2Image(8, 2), 0, 0, 2),
       drawn},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.data);
    EXPECT_EQ(d.rc, c.expected.empty() ? 1 : 0) << c.what;
    EXPECT_EQ(d.bytes, c.expected) << c.what;
  }
}

// Striped pages grow to hold each region and each stripe's end row.
TEST(Jbig2Decoder, StripedPagesGrow) {
  const Jbig2Image block = Filled(8, 30);
  const Decoded grown = Decode(Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(8, 100, 0, 0x8000 | 50)) +
                               Region(1, block, 0, 90));
  ASSERT_EQ(grown.bytes.size(), 120u);
  EXPECT_EQ(grown.bytes.substr(0, 90), std::string(90, '\0'));
  EXPECT_EQ(grown.bytes.substr(90), std::string(30, '\xFF'));

  // Unknown height: no rows until a region or an end of stripe gives some;
  // a white last stripe still counts.
  const Decoded stripes = Decode(Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(8, 0xFFFFFFFF, 0, 0x8000 | 200)) +
                                 Region(1, Filled(8, 10), 0, 5) + Jbig2Segment(2, kEndOfStripe, {}, 1, Jbig2Be32(199)) +
                                 Jbig2Segment(3, kEndOfStripe, {}, 1, Jbig2Be32(399)));
  ASSERT_EQ(stripes.bytes.size(), 400u);
  EXPECT_EQ(stripes.bytes.substr(5, 10), std::string(10, '\xFF'));
  EXPECT_EQ(stripes.bytes.substr(15), std::string(385, '\0'));
}

// A refinement refines its referred-to region, or the page inside its
// rectangle when it refers to none; more than one reference or a missing
// one ends the decoding.
TEST(Jbig2Decoder, RefinementRegions) {
  const Jbig2Image first = Jbig2Image::Random(24, 10, 21);
  Jbig2Image second = first;
  for (int x = 0; x < 24; x += 5) second.Set(x, 4, 1 - second.Get(x, 4));
  const std::string page = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(24, 10));
  const std::string intermediate = Jbig2Segment(
      1, kIntermediateGeneric, {}, 1, Jbig2RegionInfo(24, 10, 0, 0, 0) + Jbig2GenericRegion(first, {}));
  testkit::Jbig2RefinementOptions o;
  o.tpgron = true;
  auto refinement = [&](uint32_t number, const std::vector<uint32_t>& refs) {
    return Jbig2Segment(number, 42, refs, 1,
                        Jbig2RegionInfo(24, 10, 0, 0, 4) + testkit::Jbig2RefinementRegion(second, first, o));
  };
  EXPECT_EQ(Decode(page + intermediate + refinement(2, {1})).bytes, second.Packed());
  EXPECT_EQ(Decode(page + Region(1, first, 0, 0) + refinement(2, {})).bytes, second.Packed());
  EXPECT_EQ(Decode(page + intermediate + refinement(2, {1, 1})).rc, 1);
  EXPECT_EQ(Decode(page + intermediate + refinement(2, {7})).rc, 1);
}

// A halftone region takes one pattern dictionary: two references, or one
// to another kind of segment, end the decoding.
TEST(Jbig2Decoder, HalftoneReferences) {
  const std::string page = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(8, 2));
  const std::string dictionary =
      Jbig2Segment(1, 16, {}, 1, testkit::Jbig2PatternDictionary({Filled(2, 2), Jbig2Image(2, 2)}, 0));
  testkit::Jbig2HalftoneOptions o;
  o.gridWidth = 1;
  o.gridHeight = 1;
  auto halftone = [&](const std::vector<uint32_t>& refs) {
    return Jbig2Segment(3, 22, refs, 1, Jbig2RegionInfo(2, 2, 0, 0, 0) + testkit::Jbig2HalftoneRegion({0}, 2, 2, 2, 2, 2, o));
  };
  const std::string intermediate =
      Jbig2Segment(2, kIntermediateGeneric, {}, 1, Jbig2RegionInfo(2, 2, 0, 0, 0) + Jbig2GenericRegion(Filled(2, 2), {}));
  EXPECT_EQ(Decode(page + dictionary + halftone({1})).bytes, std::string("\xC0\xC0", 2));
  EXPECT_EQ(Decode(page + dictionary + intermediate + halftone({1, 1})).rc, 1);
  EXPECT_EQ(Decode(page + dictionary + intermediate + halftone({2})).rc, 1);
  // A refinement that refers to a pattern dictionary.
  testkit::Jbig2RefinementOptions r;
  EXPECT_EQ(Decode(page + dictionary +
                   Jbig2Segment(4, 42, {1}, 1,
                                Jbig2RegionInfo(2, 2, 0, 0, 0) + testkit::Jbig2RefinementRegion(Filled(2, 2), Filled(2, 2), r)))
                .rc,
            1);
}

// A generic region of unknown data length ends with the coder's marker and
// a row count, which gives its height; the next segment follows it.
TEST(Jbig2Decoder, GenericRegionOfUnknownLength) {
  const Jbig2Image image = Jbig2Image::Random(16, 6, 9);
  Jbig2GenericOptions options;
  const std::string data = Jbig2RegionInfo(16, 0xFFFFFFFF, 0, 0, 0) + Jbig2GenericRegion(image, options) + Jbig2Be32(6);
  const Decoded d = Decode(Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(16, 0xFFFFFFFF, 0, 0x8000 | 6)) +
                           Jbig2Segment(1, kImmediateGeneric, {}, 1, data, 0xFFFFFFFF) +
                           Region(2, Filled(1, 1), 15, 0));
  Jbig2Image expected = image;
  expected.Set(15, 0);
  EXPECT_EQ(d.rc, 0);
  EXPECT_EQ(d.bytes, expected.Packed());
}

// Cut short anywhere or with any header byte changed, a stream ends with a
// clean answer (ASan watches the reads). A changed size may ask for a
// bitmap of millions of rows: a small output limit keeps that quick.
TEST(Jbig2Decoder, DamagedStreamsEndCleanly) {
  struct LimitGuard {
    int32_t old = SetCodecOutputLimit(64 * 1024);
    ~LimitGuard() { SetCodecOutputLimit(old); }
  } limit;
  const Jbig2Image image = Jbig2Image::Random(40, 20, 4);
  // Arithmetic and MMR coding.
  for (const bool mmr : {false, true}) {
    Jbig2GenericOptions options;
    options.tpgdon = true;
    options.mmr = mmr;
    const std::string stream = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(40, 0xFFFFFFFF, 0, 0x8000 | 20)) +
                               Jbig2Segment(1, kImmediateGeneric, {}, 1,
                                            Jbig2RegionInfo(40, 20, 0, 0, 0) + Jbig2GenericRegion(image, options)) +
                               Jbig2Segment(2, kEndOfStripe, {}, 1, Jbig2Be32(19));
    ASSERT_EQ(Decode(stream).bytes, image.Packed());
    for (size_t cut = 0; cut < stream.size(); ++cut) {
      const int rc = Decode(stream.substr(0, cut)).rc;
      EXPECT_TRUE(rc == 0 || rc == 1) << cut;
    }
    for (size_t at = 0; at < 70 && at < stream.size(); ++at) {
      for (int flip : {0x01, 0x80, 0xFF}) {
        std::string damaged = stream;
        damaged[at] = static_cast<char>(damaged[at] ^ flip);
        const int rc = Decode(damaged).rc;
        EXPECT_TRUE(rc == 0 || rc == 1) << at;
      }
    }
  }
}

// Through the codec step: the JBIG2Globals bytes come first.
TEST(Jbig2Decoder, CodecStepPutsTheGlobalsFirst) {
  const std::string globals = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(8, 2));
  const std::string data = Region(1, Filled(2, 2), 0, 0);
  CodecBufferTD input;
  CodecBufferTD output;
  InitCodecBuffer(&input);
  InitCodecBuffer(&output);
  ASSERT_EQ(AppendCodecData(&input, data.data(), static_cast<int32_t>(data.size())), 0);
  FilterParamsTD params;
  params.kind = FILTER_JBIG2;
  std::string globalsCopy = globals;
  params.jbig2Globals = reinterpret_cast<uint8_t*>(globalsCopy.data());
  params.jbig2GlobalsLength = static_cast<int32_t>(globals.size());
  EXPECT_EQ(DecodeFilterData(&input, &output, &params), CODEC_OK);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(output.data), output.length), std::string("\xC0\xC0", 2));
  // Without the globals there is no page.
  params.jbig2Globals = nullptr;
  params.jbig2GlobalsLength = 0;
  EXPECT_EQ(DecodeFilterData(&input, &output, &params), CODEC_ERR_JBIG2);
  FreeCodecBuffer(&input);
  FreeCodecBuffer(&output);
}

// Decodings inside an account share its allowance: what each spends is
// entered, a decoding that finds too little left fails, and an account with
// nothing left refuses the next at once.
TEST(Jbig2Decoder, DecodingsInsideAnAccountShareItsAllowance) {
  const std::string data = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(200, 100)) +
                           Region(1, Jbig2Image::Random(200, 100, 7), 0, 0);
  int64_t once = 0;
  {
    const jbig2::CJbig2WorkAccount account(int64_t{1} << 40);
    EXPECT_EQ(Decode(data).rc, 0);
    once = account.Spent();
  }
  EXPECT_GE(once, 200 * 100);
  const jbig2::CJbig2WorkAccount account(once + once / 2);
  EXPECT_EQ(Decode(data).rc, 0);
  EXPECT_EQ(account.Spent(), once);
  EXPECT_NE(Decode(data).rc, 0);
  EXPECT_LE(account.Spent(), once + once / 2);
  EXPECT_NE(Decode(data).rc, 0);
}

// An empty account refuses a decoding; once it closes, a decoding has its
// own budget again.
TEST(Jbig2Decoder, DecodingOutsideAnAccountHasItsOwnBudget) {
  const std::string data = Jbig2Segment(0, kPageInfo, {}, 1, Jbig2PageInfo(200, 100)) +
                           Region(1, Jbig2Image::Random(200, 100, 7), 0, 0);
  {
    const jbig2::CJbig2WorkAccount spent(0);
    EXPECT_NE(Decode(data).rc, 0);
    EXPECT_EQ(spent.Spent(), 0);
  }
  EXPECT_EQ(Decode(data).rc, 0);
}

}  // namespace
