// Header mode of the page composer: the header band, page numbers and the
// page header and footer texts.

#include <string>

#include <gtest/gtest.h>

#include "5_compose/CGRDXCompose.h"
#include "5_compose/HeaderAreaPlan.h"
#include "compose_test_util.h"

namespace {

using composetest::TextRun;

void SetBand(CGRDXCompose& c) {
  c.headerMode = 1;
  c.definition.area1 = CGRDXHeaderArea{true, 100, 150, 50, 200};
}

CTextBlockPtr OneBlock(const char* text, float start, float baseline) {
  CTextBlockList blocks = composetest::Blocks({TextRun(text, start, baseline)});
  EXPECT_EQ(blocks.size(), 1u);
  return blocks.front();
}

TEST(ComposeHeader, DefinitionColumnsReplaceTheVerticalStrokes) {
  CGRDXCompose c;
  c.headerMode = 1;
  c.pageHeight = CFuzzyFloat(842.0f);
  c.definition.columns = {50, 200, 400};
  c.definition.area1 = CGRDXHeaderArea{true, 100, 150, 0, 0};
  CGRDXLineStore store;
  store.verticalLines.push_back(composetest::Vertical(300.0f, 100.0f, 150.0f));
  c.ComposeRulings(store);
  ASSERT_EQ(c.verticalRulings.size(), 3u);
  const float xs[] = {50.0f, 200.0f, 400.0f};
  for (int k = 0; k < 3; ++k) {
    const CGRDXLinePtr& line = c.verticalRulings[static_cast<size_t>(k)];
    EXPECT_EQ(line->index, k + 1);
    EXPECT_FLOAT_EQ(line->GetPosition().Value(), xs[k]);
    EXPECT_FLOAT_EQ(line->GetStart().Value(), 100.0f);
    EXPECT_FLOAT_EQ(line->GetEnd().Value(), 150.0f);
  }
  // Without a band the rulings run over the whole page.
  c.verticalRulings.clear();
  c.definition.area1.used = false;
  c.AddColumnRulings();
  EXPECT_FLOAT_EQ(c.verticalRulings.front()->GetStart().Value(), 0.0f);
  EXPECT_FLOAT_EQ(c.verticalRulings.front()->GetEnd().Value(), 842.0f);
}

TEST(ComposeHeader, LocateBlockAgainstTheBand) {
  CGRDXCompose c;
  c.definition.area1 = CGRDXHeaderArea{true, 100, 150, 0, 0};
  struct Case {
    float baseline;
    bool inside;
    uint8_t out;
  };
  const Case cases[] = {{130.0f, true, 7}, {98.0f, false, 1}, {160.0f, false, 0}};
  for (const Case& k : cases) {
    uint8_t out = 7;
    EXPECT_EQ(c.LocateBlock(*OneBlock("x", 10.0f, k.baseline), out), k.inside) << k.baseline;
    EXPECT_EQ(out, k.out) << k.baseline;
  }
  c.definition.area1.used = false;
  uint8_t out = 7;
  EXPECT_FALSE(c.LocateBlock(*OneBlock("x", 10.0f, 130.0f), out));
  EXPECT_EQ(out, 7);
}

TEST(ComposeHeader, Numbering) {
  struct Case {
    std::u16string in;
    bool found;
    std::u16string rest;
  };
  const Case cases[] = {
      {u"(3)", true, u""},
      {u"- 12 -", true, u""},
      {u"1/3", true, u""},
      {u"1 / 3", true, u""},
      {u"7 8 9", true, u""},
      {u"Page 1/3 Sales", true, u" Sales"},
      {u"\uFF08\uFF13\uFF09x", true, u"x"},
      {u"(1/3)", false, u""},
      {u"12/3", false, u"12/3"},
      {u"7 8", false, u"7 8"},
      {u"12", false, u"12"},
      {u"Sales 2023", false, u"Sales 2023"},
      {u"(", false, u"("},
      {u"- -", false, u"- -"},
      {u"Sales", false, u"Sales"},
  };
  for (const Case& k : cases) {
    std::u16string s = k.in;
    EXPECT_EQ(CGRDXCompose::FindNumbering(s), k.found);
    if (k.found) {
      EXPECT_EQ(s, k.rest);
    }
  }
}

TEST(ComposeHeader, HeaderAndFooterTexts) {
  CGRDXCompose c;
  SetBand(c);
  c.definition.flagA = true;
  c.definition.valueA = 0;
  c.definition.flagB = true;
  c.definition.valueB = 2;
  c.blocks = composetest::Blocks({TextRun("Page 1/3 A&B", 60.0f, 40.0f), TextRun("Second", 60.0f, 70.0f),
                                  TextRun("Foot", 60.0f, 300.0f), TextRun("Late", 60.0f, 330.0f)});
  ASSERT_EQ(c.blocks.size(), 4u);
  c.ApplyHeaderDefinition();
  // No section code for value 0; a literal '&' is doubled.
  EXPECT_EQ(c.headerText, u" A&&B");
  EXPECT_EQ(c.footerText, u"&CFoot&R- &P -");
  // The second block above the band and the second below are emptied.
  EXPECT_TRUE(c.blocks[1]->Runs().empty());
  EXPECT_TRUE(c.blocks[3]->Runs().empty());
}

TEST(ComposeHeader, SectionCodesAndPageNumber) {
  struct Case {
    int value;
    std::u16string text;
  };
  const Case cases[] = {{1, u"&LFoot&R- &P -"}, {2, u"&CFoot&R- &P -"}, {3, u"&C- &P -&RFoot"}, {0, u"Foot"}};
  for (const Case& k : cases) {
    CTextBlockPtr block = OneBlock("Foot", 10.0f, 300.0f);
    CGRDXCompose::AddSectionCode(*block, k.value);
    CGRDXCompose::AddPageNumber(*block, k.value);
    std::u16string text;
    CGRDXCompose::AppendBlockText(*block, text);
    EXPECT_EQ(text, k.text) << k.value;
  }
}

TEST(ComposeHeader, BandKeepsCharactersInsideTheRangeWithTheirEnds) {
  CGRDXCompose c;
  SetBand(c);
  c.definition.area1.third = 20;
  c.definition.area1.fourth = 41;
  // Characters 5 wide from x = 10: breaks at 12.5, 17.5, ... ; the last
  // character ends at 60.
  CTextRunPtr run = TextRun("ABCDEFGHIJ", 10.0f, 130.0f);
  c.blocks = composetest::Blocks({run});
  const CTextRunPtr& kept = c.blocks.front()->Runs().front();
  ASSERT_EQ(kept->Text(), u"ABCDEFGHIJ");
  EXPECT_FALSE(c.IsBreakInDefRange(nullptr, 0));
  EXPECT_TRUE(c.IsBreakInDefRange(kept.get(), 10));
  c.ApplyHeaderDefinition();
  // Breaks 22.5 .. 37.5 lie in 20..41: characters C to F.
  EXPECT_EQ(kept->Text(), u"CDEF");
  EXPECT_EQ(texttest::EndsOf(*kept), (std::vector<float>{25.0f, 30.0f, 35.0f, 40.0f}));
}

TEST(HeaderAreaPlan, MostFrequentLengthAndRounding) {
  // Lengths 20 (twice, rows 2 and 3) and 28: R = 3, L = 20.
  const std::vector<CHeaderSpan> spans = {
      {1, 2, 100.0f, 120.0f, 0.0f}, {1, 3, 200.0f, 220.0f, 0.0f}, {2, 1, 50.0f, 78.0f, 0.0f}};
  CPendingAreaMap plan;
  ASSERT_TRUE(PlanHeaderAreas(spans, plan));
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[1].at(100.0f).planned, 3);
  EXPECT_EQ(plan[1].at(200.0f).rows, 3);
  // 3 x 28 / 20 = 4.2 -> 4.
  EXPECT_EQ(plan[2].at(50.0f).planned, 4);
  EXPECT_EQ(plan[2].at(50.0f).endY, 78.0f);
  // 2 x 8 / 10 = 1.6: the fraction 0.6 adds nothing; 1.7 rounds up.
  CPendingAreaMap exact;
  ASSERT_TRUE(PlanHeaderAreas({{1, 2, 0.0f, 10.0f, 0.0f}, {1, 1, 20.0f, 30.0f, 0.0f}, {2, 1, 40.0f, 48.0f, 0.0f},
                               {3, 1, 50.0f, 58.5f, 0.0f}},
                              exact));
  EXPECT_EQ(exact[2].at(40.0f).planned, 1);
  EXPECT_EQ(exact[3].at(50.0f).planned, 2);
}

TEST(HeaderAreaPlan, Refusals) {
  CPendingAreaMap plan;
  EXPECT_FALSE(PlanHeaderAreas({}, plan));
  EXPECT_FALSE(PlanHeaderAreas({{1, 2, 20.0f, 10.0f, 0.0f}}, plan));
  // Same rows everywhere and no length more frequent than the first.
  EXPECT_FALSE(PlanHeaderAreas({{1, 2, 0.0f, 10.0f, 0.0f}, {2, 2, 0.0f, 12.0f, 0.0f}}, plan));
  // A length of 0 cannot serve as the reference, nor take part at all.
  EXPECT_FALSE(PlanHeaderAreas({{1, 2, 5.0f, 5.0f, 0.0f}, {2, 1, 5.0f, 5.0f, 0.0f}}, plan));
  EXPECT_FALSE(PlanHeaderAreas({{1, 2, 0.0f, 10.0f, 0.0f}, {2, 1, 0.0f, 10.0f, 0.0f}, {3, 1, 5.0f, 5.0f, 0.0f}}, plan));
  // A span far longer than the reference plans too many rows.
  EXPECT_FALSE(PlanHeaderAreas({{1, 2, 0.0f, 1.0f, 0.0f}, {2, 1, 0.0f, 1.0f, 0.0f}, {3, 1, 0.0f, 1.0e6f, 0.0f}},
                               plan));
}

}  // namespace

namespace {

TEST(FinishSheet, AFailedPassLeavesTheRowsAndForgetsItsState) {
  CGRDXSheet sheet;
  sheet.rows = {composetest::Row(100.0f, 120.0f, 1), composetest::Row(120.0f, 150.0f, 2)};
  sheet.headerDefinitionFlag = 1;
  sheet.headerDefinition = std::shared_ptr<CGRDXHeaderDef>(new CGRDXHeaderDef);
  sheet.headerDefinition->options = 1;
  sheet.headerSpans = {{1, 2, 100.0f, 120.0f, 0.0f}, {1, 2, 100.0f, 120.0f, 0.0f}};
  sheet.headerLines[1] = CLineGroupList{};
  EXPECT_FALSE(sheet.FinishSheet());
  ASSERT_EQ(sheet.rows.size(), 2u);
  EXPECT_FLOAT_EQ(sheet.rows[1]->top.Value(), 120.0f);
  EXPECT_FLOAT_EQ(sheet.rows[1]->bottom.Value(), 150.0f);
  EXPECT_TRUE(sheet.headerSpans.empty());
  EXPECT_EQ(sheet.headerLines.count(1), 1u);  // the keys stay
  EXPECT_EQ(sheet.appendedRows, 0);
}

}  // namespace

namespace {

// A row of one cell at x 50 whose format has the given top and bottom lines.
CGRDXSheetRowPtr SpanRow(float top, float bottom, bool topLine, bool bottomLine) {
  CGRDXSheetRowPtr row = composetest::Row(top, bottom, 0);
  CGRDXSheetCellPtr cell(new CGRDXSheetCell);
  cell->SetText(CFuzzyFloat(50.0f), CFuzzyFloat(150.0f));
  cell->format.lines[kCellTop].present = topLine ? 1 : 0;
  cell->format.lines[kCellBottom].present = bottomLine ? 1 : 0;
  row->cells.push_back(cell);
  return row;
}

TEST(GridComposerHeader, HeaderSpans) {
  CGRDXGridComposer c;
  c.headerMode = 1;
  c.pageNumber = 2;
  c.definition.area1 = CGRDXHeaderArea{true, 90, 200, 0, 0};
  c.verticalRulings.push_back(composetest::Vertical(50.0f, 90.0f, 200.0f));
  // A first row without a top line starts a span at the band's top, its
  // bottom staying; a bottom line closes the span a row later.
  CGRDXSheetRowPtr first = SpanRow(100.0f, 120.0f, false, false);
  EXPECT_TRUE(c.MarkHeaderSpans(*first, true, false));
  EXPECT_FLOAT_EQ(first->top.Value(), 90.0f);
  EXPECT_FLOAT_EQ(first->bottom.Value(), 120.0f);
  EXPECT_TRUE(c.MarkHeaderSpans(*SpanRow(120.0f, 140.0f, false, true), false, false));
  ASSERT_EQ(c.headerSpans.size(), 1u);
  EXPECT_EQ(c.headerSpans[0].page, 2);
  EXPECT_EQ(c.headerSpans[0].rows, 2);
  EXPECT_FLOAT_EQ(c.headerSpans[0].startY, 90.0f);
  EXPECT_FLOAT_EQ(c.headerSpans[0].endY, 140.0f);
  // The last row starting a span without a bottom line ends it at the
  // band's bottom.
  EXPECT_TRUE(c.MarkHeaderSpans(*SpanRow(150.0f, 170.0f, true, false), false, true));
  ASSERT_EQ(c.headerSpans.size(), 2u);
  EXPECT_FLOAT_EQ(c.headerSpans[1].endY, 200.0f);
  // A span still open when the last row neither starts nor closes one goes.
  c.headerSpans.clear();
  EXPECT_TRUE(c.MarkHeaderSpans(*SpanRow(100.0f, 120.0f, true, false), false, false));
  EXPECT_TRUE(c.MarkHeaderSpans(*SpanRow(120.0f, 140.0f, false, false), false, true));
  EXPECT_TRUE(c.headerSpans.empty());
  // Outside header mode nothing is collected.
  c.headerMode = 0;
  EXPECT_FALSE(c.MarkHeaderSpans(*SpanRow(100.0f, 120.0f, true, true), false, false));
}

}  // namespace
