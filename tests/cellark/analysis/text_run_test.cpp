#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "3_analysis/CGRDXTextLine.h"
#include "text_test_util.h"

namespace {

using namespace texttest;

TEST(TextRunLoad, OnlyBlanksGiveNoStyleAndNoText) {
  TextItem item(u" \u3000 ", 10, 100, 12, 5);
  CTextRunPtr run = item.Load();
  EXPECT_EQ(run->Style().get(), nullptr);
  EXPECT_TRUE(run->Text().empty());
}

TEST(TextRunLoad, EdgeSpaces) {
  struct {
    const char16_t* text;
    const char* kept;
    float start;
  } cases[] = {
      {u"  12.5 ", "12.5", 20.0f},  // numeric text loses every edge space
      {u" ab ", " ab ", 10.0f},     // one space on each side of other text stays
      {u"  ab", "ab", 20.0f},
      {u"\u3000ab", "ab", 15.0f},   // an ideographic space never stays
      {u"ab  ", "ab", 10.0f},
  };
  for (const auto& c : cases) {
    TextItem item(c.text, 10, 100, 12, 5);
    CTextRunPtr run = item.Load();
    EXPECT_EQ(Narrow(run->Text()), c.kept) << Narrow(c.text);
    EXPECT_FLOAT_EQ(run->GetStart(), c.start) << Narrow(c.text);
    EXPECT_EQ(run->GlyphEnds().size(), run->Text().size());
    EXPECT_FLOAT_EQ(run->GetEnd(), run->GlyphEnds().back()) << Narrow(c.text);
  }
}

TEST(TextRunLoad, FullWidthFoldsOnlyAtHalfScaling) {
  TextItem item(u"\uFF11\uFF12\uFF13", 0, 50, 10, 5);
  item.record.item.horizontalScaling = 50.0f;
  CTextRunPtr folded = item.Load();
  EXPECT_EQ(Narrow(folded->Text()), "123");
  EXPECT_EQ(folded->Style()->fontIndex, 0);

  item.record.item.horizontalScaling = 49.999f;
  CTextRunPtr kept = item.Load();
  EXPECT_EQ(kept->Text(), u"\uFF11\uFF12\uFF13");
  EXPECT_EQ(kept->Style()->fontIndex, 3);
}

TEST(TextRunLoad, RotationFromTextMatrix) {
  TextItem item(u"ab", 100, 200, 10, 5);
  item.record.item.textMatrix = MatrixTD{0, 1, -1, 0, 100, 200};
  CTextRunPtr up = item.Load();
  EXPECT_EQ(up->Rotation(), 90);
  // Cut as vertical writing from its top down: the text climbs from its
  // origin, so it stands above it and is held in reverse.
  EXPECT_TRUE(up->IsVertical());
  EXPECT_TRUE(up->ReadsUpward());
  EXPECT_FLOAT_EQ(up->GetStart(), 190.0f);
  EXPECT_FLOAT_EQ(up->GetEnd(), 200.0f);
  EXPECT_FLOAT_EQ(up->GetBaseline(), 100.0f);
  EXPECT_EQ(Narrow(up->Text()), "ba");
  EXPECT_EQ(EndsOf(*up), (std::vector<float>{105.0f, 110.0f}));  // from x; a block moves them to y

  item.record.item.textMatrix = MatrixTD{0, -1, 1, 0, 100, 200};
  CTextRunPtr down = item.Load();
  EXPECT_EQ(down->Rotation(), 270);
  // Turned clockwise it runs down the page from its origin: vertical
  // writing as it stands.
  EXPECT_TRUE(down->IsVertical());
  EXPECT_FALSE(down->ReadsUpward());
  EXPECT_FLOAT_EQ(down->GetStart(), 200.0f);
  EXPECT_FLOAT_EQ(down->GetEnd(), 210.0f);
  EXPECT_EQ(Narrow(down->Text()), "ab");

  // The page rotation is taken off the matrix angle.
  item.record.item.textMatrix = MatrixTD{0, 1, -1, 0, 100, 200};
  EXPECT_EQ(item.Load(90)->Rotation(), 0);
}

TEST(TextRunLoad, VerticalTextTurnedIsReversed) {
  TextItem item(u"abc", 100, 200, 10, 5);
  item.record.item.vertical = 1;
  item.record.item.textMatrix = MatrixTD{0, 1, -1, 0, 100, 200};
  CTextRunPtr run = item.Load();
  EXPECT_FALSE(run->IsVertical());
  EXPECT_EQ(Narrow(run->Text()), "cba");
  EXPECT_FLOAT_EQ(run->GetStart(), 85.0f);
  EXPECT_FLOAT_EQ(run->GetWidth(), 15.0f);
  ASSERT_EQ(run->GlyphEnds().size(), 3u);
  EXPECT_FLOAT_EQ(run->GlyphEnds()[0], 90.0f);
  EXPECT_FLOAT_EQ(run->GlyphEnds()[2], 100.0f);
}

TEST(TextRunLoad, DirectionAngles) {
  struct {
    float a, b;
    int angle;
  } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, -90}, {1, 1, 45}, {-1, -1, -135},
               {-1, 1, 135}, {0, 0, 0}, {NAN, 1, 0},
               // Level: a -0 b reads as 0; a length lost to underflow or
               // infinity is still no direction.
               {-1, -0.0f, 180}, {1, -0.0f, 0}, {-1e-30f, 0, 0}, {-INFINITY, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CGRDXTextRun::ComputeDirectionAngle(c.a, c.b), c.angle) << c.a << "," << c.b;
}

TEST(TextRunLoad, ShortGlyphEndsAreSpreadToTheAdvance) {
  TextItem item(u"abcd", 0, 10, 10, 5);
  item.ends = {5.0f};
  item.record.item.advance = 20.0f;
  item.Sync();
  CTextRunPtr run = item.Load();
  ASSERT_EQ(run->GlyphEnds().size(), 4u);
  EXPECT_FLOAT_EQ(run->GlyphEnds()[1], 10.0f);
  EXPECT_FLOAT_EQ(run->GlyphEnds()[3], 20.0f);

  // No glyph ends at all and an odd byte length.
  item.ends.clear();
  item.Sync();
  item.record.text.length = 7;
  CTextRunPtr three = item.Load();
  EXPECT_EQ(Narrow(three->Text()), "abc");
  EXPECT_EQ(three->GlyphEnds().size(), 3u);
}

TEST(TextRun, GlyphPositions) {
  CTextRunPtr run = MakeRun(u"abc", 10, 50, 10, 5);
  EXPECT_FLOAT_EQ(run->GetGlyphPosition(0), 10.0f);
  EXPECT_FLOAT_EQ(run->GetGlyphPosition(1), 15.0f);
  EXPECT_FLOAT_EQ(run->GetGlyphPosition(2), 20.0f);
  EXPECT_FLOAT_EQ(run->GetGlyphPosition(3), 0.0f);  // the count itself
  EXPECT_FLOAT_EQ(run->GetGlyphPosition(99), 0.0f);
}

TEST(TextRun, WideCharacterSpacingSplitsPerCharacter) {
  TextItem item(u"a b", 0, 50, 10, 6);
  item.record.item.charSpacing = 3.0f;
  CTextRunPtr run = item.Load();
  ASSERT_TRUE(run->HasWideSpacing());
  CTextRunList pieces = run->SplitSpacedRun();
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(Narrow(pieces[0]->Text()), "a");
  EXPECT_FLOAT_EQ(pieces[0]->GetStart(), 0.0f);
  EXPECT_FLOAT_EQ(pieces[0]->GetWidth(), 3.0f);
  EXPECT_EQ(Narrow(pieces[1]->Text()), "b");
  EXPECT_FLOAT_EQ(pieces[1]->GetStart(), 12.0f);
  EXPECT_FLOAT_EQ(pieces[1]->GetWidth(), 3.0f);
  EXPECT_EQ(pieces[1]->Style().get(), run->Style().get());  // shared style
  EXPECT_EQ(pieces[1]->SpaceCount(), 0);
  EXPECT_EQ(Narrow(run->Text()), "a b");  // the source is unchanged

  item.record.item.charSpacing = 2.9f;
  EXPECT_FALSE(item.Load()->HasWideSpacing());
}

// A table set in spaces, a row to a run: the run parts at gaps of two
// spaces or more between values and at single spaces between two values;
// prose, a value with its note mark and numbers grouped by spaces stay.
TEST(TextRun, RunOfValuesSetInSpacesSplitsIntoColumns) {
  struct Case {
    const char16_t* text;
    std::vector<std::string> pieces;  // none: the run stays whole
  };
  const Case cases[] = {
      {u"0.99 ....  800   880   960 1,040", {"0.99 ....", "800", "880", "960", "1,040"}},
      {u"Proportion   1.0   1.1", {"Proportion", "1.0", "1.1"}},
      {u"0.99 ....... 1,360", {"0.99 .......", "1,360"}},  // a leader before the value
      {u"12.4  56.7%  -1.2%", {"12.4", "56.7%", "-1.2%"}},
      {u"1 107  2 300", {"1 107", "2 300"}},
      {u"63 (18.5%)  12", {"63 (18.5%)", "12"}},
      {u"10,000  (1)", {}},
      {u"10,000  10,000  (1", {"10,000", "10,000  (1"}},  // the page drew ")" apart
      {u"Total  10,000  (1)", {}},
      {u"The year  2004 was dry", {}},
      {u"2  Quantifying the costs", {}},
      {u"800 880 960", {}},
      // Numbers grouped in thousands a single space apart, each complete.
      {u"1,204,550 1,213,080 1,220,410", {"1,204,550", "1,213,080", "1,220,410"}},
      {u"(4,952.71) -1,204.5", {"(4,952.71)", "-1,204.5"}},
      {u"1,204 550", {}},                 // the right one is no grouped number
      {u"pages 1,204, 1,213 and 1,300", {}},  // prose
      {u"Male........ 17.9  0.4", {"Male........", "17.9", "0.4"}},  // leader dots joined to the label
      {u"1st  38 8th 12.5", {"1st", "38", "8th", "12.5"}},  // ordinals are values
      {u"The 3rd  season", {}},
  };
  for (const Case& c : cases) {
    TextItem item(c.text, 0, 50, 10, 5);
    CTextRunPtr run = item.Load();
    std::vector<std::string> texts;
    for (const CTextRunPtr& piece : run->SplitAtValueGaps()) texts.push_back(Narrow(piece->Text()));
    EXPECT_EQ(texts, c.pieces) << Narrow(c.text);
  }
  // Each piece keeps its characters' places.
  TextItem row(u"ab  12   345", 0, 50, 10, 5);
  CTextRunList pieces = row.Load()->SplitAtValueGaps();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_FLOAT_EQ(pieces[2]->GetStart(), 45.0f);
  EXPECT_FLOAT_EQ(pieces[2]->GetWidth(), 15.0f);
  EXPECT_EQ(EndsOf(*pieces[2]), (std::vector<float>{50.0f, 55.0f, 60.0f}));
}

// A tab the page drew is a gap between words, never a character of a cell:
// a value with a trailing tab is a number.
TEST(TextRun, TabReadsAsASpace) {
  TextItem value(u"902,418.00\t", 0, 50, 10, 5);
  CGRDXTextLine line(value.Load());
  line.Finish();
  EXPECT_EQ(Narrow(line.GetText()), "902,418.00");
  EXPECT_EQ(line.DetectKind(), 2);
  TextItem words(u"deaths\tper\t100,000", 0, 50, 10, 5);
  EXPECT_EQ(Narrow(words.Load()->Text()), "deaths per 100,000");
}

TEST(TextRun, WideWordSpacingSplitsPerWord) {
  TextItem item(u"ab  cd e", 0, 50, 10, 5);
  item.record.item.wordSpacing = 4.0f;
  CTextRunPtr run = item.Load();
  ASSERT_TRUE(run->HasWideSpacing());
  CTextRunList pieces = run->SplitSpacedRun();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(Narrow(pieces[1]->Text()), "cd");
  EXPECT_FLOAT_EQ(pieces[1]->GetStart(), 20.0f);
  EXPECT_FLOAT_EQ(pieces[1]->GetWidth(), 10.0f);
  EXPECT_EQ(EndsOf(*pieces[1]), (std::vector<float>{25.0f, 30.0f}));
  EXPECT_EQ(Narrow(pieces[2]->Text()), "e");

  // One character does not count as word-spaced.
  TextItem one(u"x", 0, 50, 10, 5);
  one.record.item.wordSpacing = 4.0f;
  EXPECT_FALSE(one.Load()->HasWideSpacing());
}

TEST(TextRun, IdeographicSpacesSplit) {
  TextItem item(u"12\u3000AB\u3000\u3000c", 0, 50, 10, 5);
  CTextRunPtr run = item.Load();
  ASSERT_TRUE(run->HasIdeographicSpaces());
  CTextRunList pieces = run->SplitAtIdeographicSpaces();
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(Narrow(pieces[0]->Text()), "12");
  EXPECT_EQ(Narrow(pieces[1]->Text()), "AB");
  EXPECT_FLOAT_EQ(pieces[1]->GetStart(), 15.0f);
  EXPECT_FLOAT_EQ(pieces[1]->GetWidth(), 10.0f);
  EXPECT_TRUE(pieces[2]->Text().empty());  // the collector drops it
  EXPECT_EQ(Narrow(pieces[3]->Text()), "c");

  EXPECT_FALSE(MakeRun(u"12 34", 0, 0, 10, 5)->HasIdeographicSpaces());      // no U+3000
  EXPECT_FALSE(MakeRun(u"x\u3000\u4E00", 0, 0, 10, 5)->HasIdeographicSpaces());  // a kanji
}

TEST(TextRun, LiesInRegionOnlyStrictlyInside) {
  CTextRunPtr run = MakeRun(u"abcd", 10, 50, 10, 5);  // box (10, 40) to (30, 50)
  EXPECT_TRUE(run->LiesInRegion(9, 39, 31, 51));
  EXPECT_FALSE(run->LiesInRegion(10, 39, 31, 51));  // touching the left edge
  EXPECT_FALSE(run->LiesInRegion(9, 39, 30.005f, 51));
  CTextRunPtr vertical = MakeRun(u"ab", 100, 50, 10, 5, true);  // box (50, 100) to (60, 110)
  EXPECT_TRUE(vertical->LiesInRegion(49, 99, 61, 111));
  EXPECT_FALSE(vertical->LiesInRegion(49, 99, 59, 111));
  CGRDXTextRun empty;
  EXPECT_FALSE(empty.LiesInRegion(-1000, -1000, 1000, 1000));
}

TEST(TextRun, FillTextRecordOfARotatedRun) {
  TextItem item(u"abc", 100, 200, 10, 5);
  item.record.item.textMatrix = MatrixTD{0, 1, -1, 0, 100, 200};
  item.record.item.charSpacing = 0.005f;
  CTextRunPtr run = item.Load();
  ASSERT_EQ(run->Rotation(), 90);

  TxtTD copy = item.record;  // the reader's copy of the item
  run->FillTextRecord(copy);
  EXPECT_NE(copy.text.data, item.record.text.data);
  EXPECT_EQ(copy.text.length, 6);
  EXPECT_EQ(copy.text.capacity, 8);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(copy.text.data), 3), u"abc");
  EXPECT_EQ(reinterpret_cast<char16_t*>(copy.text.data)[3], 0);
  EXPECT_EQ(copy.other.data, nullptr);
  ASSERT_EQ(copy.glyphEndCount, 3);
  EXPECT_NE(copy.trailingBlock, item.ends.data());
  // Back in reading order from the origin at the bottom, as the item came.
  EXPECT_FLOAT_EQ(copy.trailingBlock[0], 105.0f);
  EXPECT_FLOAT_EQ(copy.trailingBlock[2], 115.0f);
  EXPECT_NEAR(copy.item.textMatrix.a, 0.0f, 1e-3);
  EXPECT_NEAR(copy.item.textMatrix.b, 1.0f, 1e-3);
  EXPECT_NEAR(copy.item.textMatrix.c, -1.0f, 1e-3);
  EXPECT_FLOAT_EQ(copy.item.textMatrix.e, 100.0f);
  EXPECT_FLOAT_EQ(copy.item.textMatrix.f, 200.0f);
  EXPECT_FLOAT_EQ(copy.item.charSpacing, 0.0f);  // below 0.01
  EXPECT_FLOAT_EQ(copy.item.advance, 15.0f);
  EXPECT_EQ(copy.item.vertical, 1);
  CGRDXTextRun::ReleaseTextRecord(copy);
  EXPECT_EQ(copy.text.data, nullptr);
  EXPECT_EQ(copy.trailingBlock, nullptr);
}

TEST(TextRun, StyleDiffers) {
  CGRDXTextStyle a;
  a.size = 10;
  CGRDXTextStyle b = a;
  EXPECT_FALSE(a.DiffersFrom(b));
  b.size = 11.0f;
  EXPECT_FALSE(a.DiffersFrom(b));
  b.size = 11.02f;
  EXPECT_TRUE(a.DiffersFrom(b));
  b = a;
  b.fillColor.green = 0.5f;
  EXPECT_TRUE(a.DiffersFrom(b));
  b = a;
  b.styleBits = CGRDXTextStyle::kItalic;
  EXPECT_TRUE(a.DiffersFrom(b));
  b = a;
  b.fontIndex = 2;
  EXPECT_TRUE(a.DiffersFrom(b));
}

TEST(TextRun, StyleLoadsFromTheItem) {
  TextItem item(u"x", 0, 0, 9, 5);
  const char16_t name[] = u"Arial";
  std::copy(name, name + 5, item.record.item.displayFontName);
  item.record.item.style = 3;
  item.record.item.fillColor.red = 1.0f;
  item.record.item.vertical = 2;
  CTextRunPtr run = item.Load();
  const CGRDXTextStyle& st = *run->Style();
  EXPECT_EQ(st.displayFontName, u"Arial");
  EXPECT_EQ(st.styleBits, 3);
  EXPECT_FLOAT_EQ(st.fillColor.red, 1.0f);
  EXPECT_EQ(st.vertical, 1);
  EXPECT_FLOAT_EQ(st.size, 9.0f);
}

TEST(TextRun, StyleNamesEndAtTheTerminatorOrTheArray) {
  // Lengths 0, 5 and the whole array (no terminator) for each of the four names.
  for (size_t fill : {size_t{0}, size_t{5}, size_t{64}}) {
    TextItem item(u"x", 0, 0, 9, 5);
    TextItemTD& t = item.record.item;
    const size_t narrowFill = std::min(fill, sizeof t.converterName);
    std::fill(t.displayFontName, t.displayFontName + fill, u'D');
    std::fill(t.baseFontName, t.baseFontName + fill, u'\u00E9');
    std::fill(t.converterName, t.converterName + narrowFill, 'C');
    std::fill(t.languageName, t.languageName + narrowFill, 'L');
    if (fill == 5) t.displayFontName[6] = u'Z';  // after the terminator: not read
    CTextRunPtr run = item.Load();
    const CGRDXTextStyle& st = *run->Style();
    EXPECT_EQ(st.displayFontName, std::u16string(fill, u'D')) << fill;
    EXPECT_EQ(st.fontName, std::u16string(fill, u'\u00E9')) << fill;
    EXPECT_EQ(st.cmapName, std::string(narrowFill, 'C')) << fill;
    EXPECT_EQ(st.languageName, std::string(narrowFill, 'L')) << fill;
  }
}

}  // namespace
