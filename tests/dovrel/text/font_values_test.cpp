// Font dictionaries read as values: repeated keys, values of the wrong
// kind, and arrays whose elements stand out of place.

#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_api.h>

#include "font_test_util.h"
#include "object/pdf_value.h"
#include "text/cid_font.h"

namespace {

using fonttest::OneFontPage;
using fonttest::ReadFonts;
using pagetest::OpenPage;

// Repeated keys and values of the wrong kind in a font dictionary.
TEST(FontValues, RepeatedKeysAndWrongKinds) {
  const struct {
    std::string keys;
    int32_t firstChar;
    std::vector<uint16_t> widths;
    std::string baseFont;
  } cases[] = {
      // A later key is read again over the first; the last Widths is used.
      {"/BaseFont /A /BaseFont /B /FirstChar 1 /FirstChar 2 /LastChar 3 /Widths [9 9] /Widths [5 6]", 2, {5, 6},
       "B"},
      // Every token of the Widths array takes a slot, a non-number width 0.
      {"/BaseFont /C /FirstChar 0 /LastChar 3 /Widths [10 /x 20 30]", 0, {10, 0, 20, 30}, "C"},
      // A reference where a number belongs reads as the number it leads to
      // (object @1 holds 7, @2 a name), in an array too; one to no number
      // leaves the key absent (FirstChar stays 0) and its width slot 0.
      {"/BaseFont /D /FirstChar @1 0 R /LastChar 8 /Widths [1 @1 0 R]", 7, {1, 7}, "D"},
      {"/BaseFont /D /FirstChar @2 0 R /LastChar 1 /Widths [4 @2 0 R]", 0, {4, 0}, "D"},
      // A name where a number belongs reads as 0.
      {"/BaseFont /E /FirstChar /Oops /LastChar 1 /Widths [4 5]", 0, {4, 5}, "E"},
      // A BaseFont that is no name names no font.
      {"/BaseFont (F) /FirstChar 0 /LastChar 1 /Widths [4 5]", 0, {4, 5}, ""},
  };
  for (const auto& c : cases) {
    OpenPage page(OneFontPage({"<< /Type /Font /Subtype /TrueType " + c.keys + " >>"}, {"7", "/Seven"}));
    ASSERT_EQ(page.beginResult, PDF_OK) << c.keys;
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    ASSERT_EQ(fonts.size(), 1u) << c.keys;
    EXPECT_EQ(fonts[0]->firstChar, c.firstChar) << c.keys;
    EXPECT_EQ(fonts[0]->widths, c.widths) << c.keys;
    EXPECT_EQ(fonts[0]->matchName, c.baseFont) << c.keys;
  }
}

// CIDSystemInfo looked up by key: the last Registry, Ordering and
// Supplement stand, and a Supplement whose reference leads to no number
// counts as absent (object @1 holds 7, @2 a name).
TEST(FontValues, CidSystemInfoRepeatedKeys) {
  const struct {
    std::string info;
    std::string registry;
    std::string ordering;
    int32_t supplement;
  } cases[] = {
      {"/Registry (X) /Registry (Adobe) /Ordering (GB1) /Ordering (Japan1) /Supplement 2", "Adobe", "Japan1", 2},
      {"/Registry (Adobe) /Registry /NoString /Ordering (Japan1) /Supplement 1 /Supplement 3", "", "Japan1", 3},
      {"/Registry (Adobe) /Ordering (Korea1) /Supplement 2 /Supplement @2 0 R", "Adobe", "Korea1", 0},
      {"/Supplement @2 0 R /Registry (Adobe) /Supplement @1 0 R /Ordering (CNS1)", "Adobe", "CNS1", 7},
  };
  for (const auto& c : cases) {
    OpenPage page(OneFontPage({"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H"
                               " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X"
                               " /CIDSystemInfo << " + c.info + " >> >>] >>"},
                              {"7", "/Seven"}));
    ASSERT_EQ(page.beginResult, PDF_OK) << c.info;
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    ASSERT_EQ(fonts.size(), 1u) << c.info;
    ASSERT_NE(fonts[0]->cidFont, nullptr) << c.info;
    const CidSystemInfoTD& info = fonts[0]->cidFont->systemInfo;
    EXPECT_EQ(info.registry, c.registry) << c.info;
    EXPECT_EQ(info.ordering, c.ordering) << c.info;
    EXPECT_EQ(info.supplement, c.supplement) << c.info;
  }
}

// W arrays: the list and range forms, and where a damaged entry ends them.
TEST(FontValues, CidWidthEntriesAsTheTokensStand) {
  const struct {
    std::string w;
    std::vector<CidWidthEntryTD> entries;
  } cases[] = {
      {"[1 [500 600] 10 20 700]", {{1, 0, {500, 600}}, {10, 20, {700}}}},
      {"[1 [500 [9] 600]]", {{1, 0, {500}}}},    // a nested list ends the array with what it held
      {"[10 20 /x 30 40 700]", {}},              // a range without its width ends the array
      {"[/skip 5 [100]]", {{5, 0, {100}}}},      // tokens before a first code are passed over
      {"[5 /x]", {}},
      {"[@1 0 R [@2 0 R 600]]", {{7, 0, {500, 600}}}},  // references lead to their numbers
  };
  for (const auto& c : cases) {
    OpenPage page(OneFontPage({"<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H"
                               " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X"
                               " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                               " /W " + c.w + " >>] >>"},
                              {"7", "500"}));
    ASSERT_EQ(page.beginResult, PDF_OK) << c.w;
    const std::vector<const FontTD*> fonts = ReadFonts(page.ctx());
    ASSERT_EQ(fonts.size(), 1u) << c.w;
    ASSERT_NE(fonts[0]->cidFont, nullptr) << c.w;
    const std::vector<CidWidthEntryTD>& got = fonts[0]->cidFont->widths;
    ASSERT_EQ(got.size(), c.entries.size()) << c.w;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].firstCid, c.entries[i].firstCid) << c.w;
      EXPECT_EQ(got[i].lastCid, c.entries[i].lastCid) << c.w;
      EXPECT_EQ(got[i].values, c.entries[i].values) << c.w;
    }
  }
}

}  // namespace
