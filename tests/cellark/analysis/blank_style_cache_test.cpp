#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "3_analysis/CBlankStyleCache.h"
#include "3_analysis/CGRDXTextLine.h"
#include "text_test_util.h"

namespace {

using namespace texttest;

bool SameStyle(const CGRDXTextStyle& a, const CGRDXTextStyle& b) {
  return a.displayFontName == b.displayFontName && a.cmapName == b.cmapName && a.languageName == b.languageName &&
         a.fontName == b.fontName && std::memcmp(&a.size, &b.size, sizeof a.size) == 0 &&
         a.fontIndex == b.fontIndex && a.fontSlot == b.fontSlot &&
         std::memcmp(&a.strokeColor, &b.strokeColor, sizeof a.strokeColor) == 0 &&
         std::memcmp(&a.fillColor, &b.fillColor, sizeof a.fillColor) == 0 && a.charSpacing == b.charSpacing &&
         a.wordSpacing == b.wordSpacing && a.hScaling == b.hScaling && a.leading == b.leading &&
         a.rise == b.rise && a.vertical == b.vertical && a.styleBits == b.styleBits &&
         std::memcmp(&a.rendering, &b.rendering, sizeof a.rendering) == 0 && a.readsUpward == b.readsUpward;
}

// A word in one of a few fonts, chosen by the seed.
CTextRunPtr Word(std::mt19937& rng, float start) {
  CTextRunPtr run = MakeRun(u"ab", start, 100, 10, 5);
  CGRDXTextStyle& style = run->MutableStyle();
  style.fontIndex = static_cast<int>(rng() % 3);
  style.size = (rng() % 2 == 0) ? 10.0f : (rng() % 2 == 0 ? 0.0f : -0.0f);
  style.styleBits = static_cast<uint8_t>(rng() % 2);
  style.fillColor.red = (rng() % 2 == 0) ? 0.0f : 0.5f;
  style.fontName = (rng() % 2 == 0) ? u"Helvetica-Bold" : u"Times";
  style.displayFontName = (rng() % 3 == 0) ? u"" : u"Arial Unicode";
  return run;
}

}  // namespace

// Blanks put between merged lines get the same style with a cache as
// without one, beside words of random fonts; with the cache, blanks beside
// alike fonts share one style.
TEST(BlankStyleCache, MergeGivesTheStyleOfTheUncachedWay) {
  std::mt19937 rng(20261215);
  CBlankStyleCache cache;
  for (int round = 0; round < 300; ++round) {
    const uint32_t seed = static_cast<uint32_t>(rng());
    std::mt19937 a(seed);
    std::mt19937 b(seed);
    CGRDXTextLine plain(Word(a, 0));
    CGRDXTextLine cached(Word(b, 0));
    plain.Merge(CGRDXTextLine(Word(a, 20)));
    cached.Merge(CGRDXTextLine(Word(b, 20)), &cache);
    ASSERT_EQ(plain.Runs().size(), 3u);
    ASSERT_EQ(cached.Runs().size(), 3u);
    const CGRDXTextRun& p = *plain.Runs()[1];
    const CGRDXTextRun& c = *cached.Runs()[1];
    EXPECT_EQ(p.Text(), c.Text());
    ASSERT_TRUE(SameStyle(*p.Style(), *c.Style())) << "round " << round;
    EXPECT_NE(c.Style().get(), cached.Runs()[0]->Style().get());
  }
  // Blanks beside alike fonts share one style.
  CGRDXTextLine again(MakeRun(u"ab", 0, 100, 10, 5));
  CGRDXTextLine other(MakeRun(u"ab", 0, 100, 10, 5));
  again.Merge(CGRDXTextLine(MakeRun(u"cd", 20, 100, 10, 5)), &cache);
  other.Merge(CGRDXTextLine(MakeRun(u"cd", 20, 100, 10, 5)), &cache);
  EXPECT_EQ(again.Runs()[1]->Style().get(), other.Runs()[1]->Style().get());
}

// A blank holding a shared style changes a copy of its own.
TEST(BlankStyleCache, ChangingOneBlankLeavesTheOthers) {
  CBlankStyleCache cache;
  CGRDXTextLine a(MakeRun(u"ab", 0, 100, 10, 5));
  CGRDXTextLine b(MakeRun(u"ab", 0, 100, 10, 5));
  a.Merge(CGRDXTextLine(MakeRun(u"cd", 20, 100, 10, 5)), &cache);
  b.Merge(CGRDXTextLine(MakeRun(u"cd", 20, 100, 10, 5)), &cache);
  CGRDXTextRun& first = *a.Runs()[1];
  const CGRDXTextRun& second = *b.Runs()[1];
  ASSERT_EQ(first.Style().get(), second.Style().get());
  first.MutableStyle().styleBits = CGRDXTextStyle::kBold;
  EXPECT_EQ(first.Style()->styleBits, CGRDXTextStyle::kBold);
  EXPECT_EQ(second.Style()->styleBits, 0);
  // Beside another font the blank gets another style.
  CGRDXTextLine c(MakeRun(u"ab", 0, 100, 12, 5));
  c.Merge(CGRDXTextLine(MakeRun(u"cd", 20, 100, 12, 5)), &cache);
  EXPECT_NE(c.Runs()[1]->Style().get(), second.Style().get());
  EXPECT_FLOAT_EQ(c.Runs()[1]->GetFontSize(), 12.0f);
}
