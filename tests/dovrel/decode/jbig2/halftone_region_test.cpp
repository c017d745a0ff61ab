#include "decode/jbig2/halftone_region.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "decode/jbig2/jbig2_decoder.h"
#include "support/jbig2_writer.h"

namespace {

using testkit::Jbig2Image;

// 9 x 1 patterns whose pixels spell their index in binary, so any of up to
// 512 patterns shows which one was drawn.
std::vector<Jbig2Image> NumberPatterns(int count) {
  std::vector<Jbig2Image> patterns;
  for (int i = 0; i < count; ++i) {
    Jbig2Image p(9, 1);
    for (int b = 0; b < 9; ++b) p.Set(b, 0, (i >> (8 - b)) & 1);
    patterns.push_back(p);
  }
  return patterns;
}

// A page of the region's size with a pattern dictionary and one immediate
// halftone region drawing the gray values in one row of cells 9 apart.
std::string Decode(int patternCount, const std::vector<uint32_t>& gray, testkit::Jbig2HalftoneOptions o,
                   int regionWidth, int& rc, bool mmrDictionary = false) {
  o.gridWidth = static_cast<int>(gray.size());
  o.gridHeight = 1;
  o.rx = 9 * 256;
  const std::string data =
      testkit::Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(regionWidth, 1)) +
      testkit::Jbig2Segment(1, 16, {}, 1, testkit::Jbig2PatternDictionary(NumberPatterns(patternCount), 0, mmrDictionary)) +
      testkit::Jbig2Segment(2, 22, {1}, 1,
                            testkit::Jbig2RegionInfo(regionWidth, 1, 0, 0, 0) +
                                testkit::Jbig2HalftoneRegion(gray, patternCount, 9, 1, regionWidth, 1, o));
  unsigned char* block = nullptr;
  int64_t length = 0;
  rc = DecodeJbig2(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int64_t>(data.size()), &block,
                   &length);
  std::string out(reinterpret_cast<char*>(block), static_cast<size_t>(length));
  std::free(block);
  return out;
}

std::string Expected(const std::vector<uint32_t>& shown, int regionWidth) {
  Jbig2Image row(regionWidth, 1);
  for (size_t c = 0; c < shown.size(); ++c)
    for (int b = 0; b < 9; ++b) row.Set(static_cast<int>(c) * 9 + b, 0, (shown[c] >> (8 - b)) & 1);
  return row.Packed();
}

// Gray values are whole numbers of any width: 300 patterns take nine
// planes, and pattern 280 is drawn as 280, not as its low byte.
TEST(Jbig2HalftoneRegion, DrawsThePatternOfEachCell) {
  struct Case {
    int patterns;
    std::vector<uint32_t> gray;
    std::vector<uint32_t> shown;
  };
  const Case cases[] = {
      {1, {0, 0, 0}, {0, 0, 0}},                       // one pattern: no plane is coded
      {2, {1, 0, 1}, {1, 0, 1}},                       // one plane
      {5, {4, 2, 3, 1}, {4, 2, 3, 1}},
      {300, {5, 280, 299, 0}, {5, 280, 299, 0}},
      {3, {3, 1, 2}, {2, 1, 2}},                       // past the patterns: the last one
  };
  for (const Case& c : cases) {
    int rc = -1;
    const int width = 9 * static_cast<int>(c.gray.size());
    EXPECT_EQ(Decode(c.patterns, c.gray, {}, width, rc), Expected(c.shown, width)) << c.patterns << " patterns";
    EXPECT_EQ(rc, 0);
  }
}

// With HENABLESKIP the cells that fall outside the region are neither coded
// nor drawn; the region starts from HDEFPIXEL.
TEST(Jbig2HalftoneRegion, SkipsCellsOutsideTheRegion) {
  testkit::Jbig2HalftoneOptions o;
  o.enableSkip = true;
  o.gx = -9 * 256;  // the first cell lies wholly left of the region
  int rc = -1;
  const std::vector<uint32_t> gray = {7, 3, 6, 5};
  EXPECT_EQ(Decode(8, gray, o, 27, rc), Expected({3, 6, 5}, 27));
  EXPECT_EQ(rc, 0);
}

// MMR dictionaries and MMR gray-scale planes: each plane starts after the
// bytes of the one before, so nine planes must all line up to draw 280.
TEST(Jbig2HalftoneRegion, MmrDictionaryAndPlanes) {
  const std::vector<uint32_t> gray = {5, 280, 299, 0};
  for (const bool mmrDictionary : {false, true}) {
    for (const bool mmrPlanes : {false, true}) {
      testkit::Jbig2HalftoneOptions o;
      o.mmr = mmrPlanes;
      int rc = -1;
      EXPECT_EQ(Decode(300, gray, o, 36, rc, mmrDictionary), Expected(gray, 36))
          << "dictionary " << mmrDictionary << ", planes " << mmrPlanes;
      EXPECT_EQ(rc, 0);
    }
  }
}

// A pattern dictionary with GRAYMAX 0 holds one pattern of HDPW x HDPH.
TEST(Jbig2HalftoneRegion, PatternDictionaryOfOnePattern) {
  Jbig2Image pattern = Jbig2Image::Random(6, 4, 2);
  const std::string data = testkit::Jbig2PatternDictionary({pattern}, 2);
  jbig2::CJbig2DataView view(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
  const auto patterns = jbig2::ReadPatternDictionary(view);
  ASSERT_EQ(patterns.size(), 1u);
  EXPECT_EQ(std::string(patterns[0].Bytes().begin(), patterns[0].Bytes().end()), pattern.Packed());
}

}  // namespace
