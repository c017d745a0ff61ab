/*
 * Checks how text on its way into a workbook is cleaned, cut to a limit and turned into UTF-8.
 * Cell text can take two routes: CleanCodePoints followed by ToUtf8, or CleanUtf8Into, which does
 * both at once and answers the UTF-16 units it kept. A table of cases and then random texts hold
 * the two to the same result. Headers have rules of their own, checked last.
 */
#include "sheetwright/text_clean.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace sheetwright;

namespace {

TEST(SheetwrightText, CleaningReplacesLoneSurrogatesAndDropsWhatXmlCannotCarry) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {u"plain", "plain"},
      {std::u16string{u'a', 0x0001, u'b', 0x000B, u'\t'}, "ab\t"},
      {std::u16string{u'x', 0xD800}, "x\xEF\xBF\xBD"},           // high half at the end
      {std::u16string{0xDC00, u'y'}, "\xEF\xBF\xBDy"},           // low half alone
      {std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},      // a pair stays one character
      {std::u16string{u'a', 0xFFFE, 0xFFFF, u'b'}, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanUtf8(c.in), c.out);
}

TEST(SheetwrightText, CellTextIsCutToExcelsLimitWithoutSplittingAPair) {
  // One unit of room is left when the pair comes. It needs two, so it goes whole and the result
  // ends at kMaxCellUnits - 1.
  std::u16string text(kMaxCellUnits - 1, u'a');
  text += std::u16string{0xD83D, 0xDE00};
  EXPECT_EQ(CleanCodePoints(text, kMaxCellUnits).size(), kMaxCellUnits - 1);
  EXPECT_EQ(CleanCodePoints(std::u16string(40000, u'b'), kMaxCellUnits).size(), kMaxCellUnits);
}

TEST(SheetwrightText, CleaningIntoAStringKeepsWhatCodePointsKeepAndCountsUnits) {
  const std::u16string pair{0xD83D, 0xDE00};
  const struct {
    std::u16string in;
    std::size_t limit;
    std::size_t units;
  } cases[] = {
      {u"abc", 10, 3},
      {u"ab" + pair, 3, 2},   // the pair would pass the limit: cut before it
      {u"ab" + pair, 4, 4},
      {std::u16string{u'a', 0x0001, 0xD800}, 10, 2},  // dropped and replaced units
      {u"", 5, 0},
  };
  // Starts filled, and is reused from case to case, to show that CleanUtf8Into replaces what the
  // string held instead of adding to it.
  std::string out = "left over";
  for (const auto& c : cases) {
    EXPECT_EQ(CleanUtf8Into(c.in, c.limit, out), c.units);
    EXPECT_EQ(out, ToUtf8(CleanCodePoints(c.in, c.limit)));
  }
}

TEST(SheetwrightText, CleaningIntoAStringMatchesCodePointsOnRandomText) {
  // Mostly ASCII with controls, surrogates (paired and lone), non-characters
  // and other BMP units mixed in, at limits around the text's length.
  const char16_t specials[] = {0x0000, 0x0009, 0x000A, 0x001F, 0x007F, 0x0080, 0x00E9, 0x3000,
                               0xD83D, 0xDE00, 0xDBFF, 0xDC00, 0xFFFD, 0xFFFE, 0xFFFF};
  // A fixed seed, so a failing n comes up again on the next run.
  std::mt19937 random(29);
  std::string out;
  for (int n = 0; n < 5000; ++n) {
    std::u16string text;
    const int length = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < length; ++i) {
      const int pick = std::uniform_int_distribution<int>(0, 9)(random);
      text += pick < 7 ? static_cast<char16_t>(std::uniform_int_distribution<int>(0x20, 0x7E)(random))
                       : specials[std::uniform_int_distribution<std::size_t>(0, std::size(specials) - 1)(random)];
    }
    // Limits run past the longest text, 12 units, so some texts are cut and others pass whole.
    const std::size_t limit = std::uniform_int_distribution<std::size_t>(0, 14)(random);
    const std::u32string points = CleanCodePoints(text, limit);
    EXPECT_EQ(CleanUtf8Into(text, limit, out), Utf16Units(points)) << n;
    EXPECT_EQ(out, ToUtf8(points)) << n;
  }
}

// The limit of 255 is in UTF-8 bytes: after 254 letters a two-byte é has no room. Two ampersands
// stand for one literal ampersand, so "a&&&" loses just the third.
TEST(SheetwrightText, HeadersAreCutAtCharacterBoundariesWithoutALoneAmpersand) {
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {std::u16string(300, u'h'), std::string(255, 'h')},
      {std::u16string(254, u'a') + u"\u00e9", std::string(254, 'a')},  // é would end at byte 256
      {u"&LTitle&", "&LTitle"},
      {u"a&&", "a&&"},
      {u"a&&&", "a&&"},
      {std::u16string(254, u'a') + u"&P", std::string(254, 'a')},  // the cut leaves a lone '&'
      {u"&LLogo &G here&R&[Picture]x", "&LLogo  here&Rx"},
      {u"R&&G", "R&&\xE2\x80\x8BG"},
  };
  for (const auto& c : cases) EXPECT_EQ(HeaderText(c.in), c.out) << std::string(c.in.begin(), c.in.end());
}

}  // namespace
