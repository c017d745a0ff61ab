// Runs of a page that switches among fonts and colours run after run, as
// the delivery hands them out: each item carries its own font's names and
// its colours, also after overprinted copies are merged and the runs
// sorted, and the recording walk gives the same font fields.

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "font_test_util.h"

namespace {

using fonttest::OneFontPage;
using pagetest::OpenPage;

const char* const kToUnicode =
    "stream:<< >>|/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CMapName /Test-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "2 beginbfchar\n<0003> <65E5>\n<0004> <672C>\nendbfchar\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end";

const std::vector<std::string> kFonts = {
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>",
    "<< /Type /Font /Subtype /Type0 /BaseFont /Test /Encoding /Identity-H /ToUnicode @1 0 R"
    " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Test /CIDSystemInfo << /Registry"
    " (Adobe) /Ordering (Japan1) /Supplement 6 >> /DW 1000 >>] >>",
    "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000]"
    " /FirstChar 97 /LastChar 97 /Widths [1000] /Encoding << /Differences [97 /a] >>"
    " /CharProcs << /a @2 0 R >> >>",
};
const std::vector<std::string> kExtra = {kToUnicode, "stream:<< >>|1000 0 d0 0 0 m 1000 0 l 1000 1000 l f"};
const char* const kShown[] = {"(AB)", "(AB)", "<00030004>", "(a)"};
const char16_t* const kBaseNames[] = {u"Helvetica", u"Times-Bold", u"Test", nullptr};  // Type3: no base name asked
const float kColours[][3] = {{0, 0, 0}, {1, 0, 0}, {0, 0.5f, 1}};
constexpr int kType3 = 3;

// One run as the content shows it: a cell of a grid, a font, a colour, and
// maybe a copy printed over it in another colour (to look bold).
struct ShownRun {
  int row, column;
  int font, colour;
  int overColour;  // -1: none
};

float X(const ShownRun& s) { return 40.0f + 60.0f * static_cast<float>(s.column); }
float Y(const ShownRun& s) { return 740.0f - 20.0f * static_cast<float>(s.row); }

std::string Show(const ShownRun& s, int colour, float dx) {
  const float* c = kColours[colour];
  return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " rg /F" +
         std::to_string(s.font + 1) + " 10 Tf 1 0 0 1 " + std::to_string(X(s) + dx) + " " + std::to_string(Y(s)) +
         " Tm " + kShown[s.font] + " Tj\n";
}

// Cells in a seeded random order; text objects of one to four runs.
std::vector<ShownRun> MakeRuns(uint32_t seed, std::string* content) {
  std::mt19937 random(seed);
  std::vector<ShownRun> runs;
  for (int row = 0; row < 30; ++row) {
    for (int column = 0; column < 8; ++column) {
      const int font = static_cast<int>(random() % 4);
      const int overColour = random() % 5 == 0 ? static_cast<int>(random() % 3) : -1;
      runs.push_back(ShownRun{row, column, font, static_cast<int>(random() % 3), overColour});
    }
  }
  std::shuffle(runs.begin(), runs.end(), random);
  content->clear();
  for (size_t k = 0; k < runs.size();) {
    *content += "BT\n";
    for (size_t end = std::min(runs.size(), k + 1 + random() % 4); k < end; ++k) {
      *content += Show(runs[k], runs[k].colour, 0.0f);
      if (runs[k].overColour >= 0) *content += Show(runs[k], runs[k].overColour, 0.3f);
    }
    *content += "ET\n";
  }
  return runs;
}

std::u16string Text(const TxtTD& t) {
  std::u16string out;
  for (int32_t k = 0; t.text.data != nullptr && k + 1 < t.text.length; k += 2) {
    out.push_back(static_cast<char16_t>(t.text.data[k] | (t.text.data[k + 1] << 8)));
  }
  return out;
}

// The font's names as the item gives them.
std::u16string Names(const TextItemTD& t) { return std::u16string(t.displayFontName) + u"|" + t.baseFontName; }

// The fields a run takes from its font, byte for byte (what follows a
// name's end depends on the names the working run held before).
std::string FontFields(const TextItemTD& t) {
  std::string out(reinterpret_cast<const char*>(t.displayFontName), sizeof t.displayFontName);
  out.append(reinterpret_cast<const char*>(t.baseFontName), sizeof t.baseFontName);
  out.append(t.converterName, sizeof t.converterName);
  out.append(t.languageName, sizeof t.languageName);
  return out;
}

std::vector<ContentItemTD> TextItems(const std::vector<ContentItemTD>& items) {
  std::vector<ContentItemTD> texts;
  for (const ContentItemTD& item : items) {
    if (item.kind == CONTENT_TEXT) texts.push_back(item);
  }
  return texts;
}

TEST(TextRunLooks, EachItemCarriesItsOwnFontAndColours) {
  for (uint32_t seed : {7u, 8u}) {
    SCOPED_TRACE(seed);
    std::string content;
    std::vector<ShownRun> runs = MakeRuns(seed, &content);
    OpenPage page(OneFontPage(kFonts, kExtra, content), 1, PAGEOPT_SORT_TEXT | PAGEOPT_MERGE_TEXT);
    ASSERT_EQ(page.beginResult, PDF_OK);
    const std::vector<ContentItemTD> items = TextItems(page.Walk());

    // Reading order: rows from the top, cells from the left; each cell one
    // item (an overprinted copy merged into it).
    std::sort(runs.begin(), runs.end(),
              [](const ShownRun& a, const ShownRun& b) { return std::tie(a.row, a.column) < std::tie(b.row, b.column); });
    ASSERT_EQ(items.size(), runs.size());
    std::map<int, std::u16string> names;  // of each font's first item
    std::map<int, std::u16string> texts;
    for (size_t k = 0; k < runs.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "row " << runs[k].row << " column " << runs[k].column);
      const ShownRun& s = runs[k];
      const TextItemTD& t = items[k].text.item;
      // The merged run takes the item of the copy printed over it.
      const float* c = kColours[s.overColour >= 0 ? s.overColour : s.colour];
      EXPECT_NEAR(t.fillColor.red, c[0], 1e-4f);
      EXPECT_NEAR(t.fillColor.green, c[1], 1e-4f);
      EXPECT_NEAR(t.fillColor.blue, c[2], 1e-4f);
      EXPECT_EQ((t.style & 0x1) != 0, s.overColour >= 0 || s.font == 1);
      EXPECT_NEAR(t.originX, X(s) + (s.overColour >= 0 ? 0.3f : 0.0f), 1e-3f);
      if (kBaseNames[s.font] != nullptr) {
        EXPECT_EQ(std::u16string(t.baseFontName), kBaseNames[s.font]);
      }
      // Runs of one font carry the same names (a Type3 font has none of
      // its own: its runs keep the display name of the font before).
      const auto [first, added] = names.emplace(s.font, Names(t));
      if (!added && s.font != kType3) {
        EXPECT_EQ(Names(t), first->second);
      }
      const auto [text, fresh] = texts.emplace(s.font, Text(items[k].text));
      if (!fresh) {
        EXPECT_EQ(Text(items[k].text), text->second);
      }
    }
    EXPECT_EQ(texts[0], u"AB");
    EXPECT_EQ(texts[2], u"日本");
    for (int font = 0; font < kType3; ++font) {
      for (int other = font + 1; other < kType3; ++other) EXPECT_NE(names[font], names[other]);
    }
  }
}

// The recording walk hands out every run, in drawing order, with the same
// font fields as the normal walk; Type3 runs name the identity converter.
TEST(TextRunLooks, TheRecordingWalkAgreesWithTheNormalWalk) {
  std::string content;
  std::vector<ShownRun> runs = MakeRuns(9, &content);
  std::vector<std::string> normal;
  {
    OpenPage page(OneFontPage(kFonts, kExtra, content));
    ASSERT_EQ(page.beginResult, PDF_OK);
    for (const ContentItemTD& item : TextItems(page.Walk())) normal.push_back(FontFields(item.text.item));
  }
  OpenPage page(OneFontPage(kFonts, kExtra, content), 1, 0, pagetest::kRecording);
  ASSERT_EQ(page.beginResult, PDF_OK);
  const std::vector<ContentItemTD> recorded = TextItems(page.Walk());
  ASSERT_EQ(recorded.size(), normal.size());
  size_t k = 0;
  for (const ShownRun& s : runs) {
    for (int copy = 0; copy < (s.overColour >= 0 ? 2 : 1); ++copy, ++k) {
      ASSERT_LT(k, recorded.size());
      const TextItemTD& t = recorded[k].text.item;
      EXPECT_NEAR(t.originX, X(s) + (copy == 1 ? 0.3f : 0.0f), 1e-3f) << k;
      if (s.font == kType3) {
        EXPECT_STREQ(t.converterName, "Adobe-Identity-UCS") << k;
        EXPECT_EQ(std::memcmp(t.displayFontName, normal[k].data(), sizeof t.displayFontName), 0) << k;
      } else {
        EXPECT_EQ(FontFields(t), normal[k]) << k;
      }
    }
  }
}

}  // namespace
