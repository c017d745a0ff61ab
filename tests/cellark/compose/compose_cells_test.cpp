// A row's cells from its block's text lines and the rulings around it.

#include <gtest/gtest.h>

#include "compose_test_util.h"

namespace {

using namespace composetest;
using texttest::Narrow;

// Feeds single sheet rows with hand-placed text runs, rulings and rule groups, and checks the
// cells that come out. Blocks() turns the runs into blocks of text lines. A row then places cells
// either from rulings and text edges (BuildCells) or from a prepared set of column boundaries
// (BuildCellsFromBoundaries), and the tests read edges, borders and text from row.cells.
// CollectElements is checked separately for the order and merging of positions, and PickSegment
// for the horizontal rule that a single cell takes.
std::vector<std::pair<float, float>> Edges(const CGRDXSheetRow& row) {
  std::vector<std::pair<float, float>> out;
  for (const auto& cell : row.cells) out.emplace_back(cell->left.Value(), cell->right.Value());
  return out;
}

TEST(ComposeCells, LineBetweenTwoRulingsGivesOneBorderedCell) {
  CRulingList rulings{Vertical(50, 80, 110, 1), Vertical(150, 80, 110, 2)};
  CTextBlockList blocks = Blocks({TextRun("abc", 60, 100)}, rulings);
  CGRDXSheetRowPtr row = Row(80, 110, 1);
  row->BuildCells(rulings, blocks, {});
  ASSERT_EQ(row->cells.size(), 1u);
  EXPECT_EQ(Edges(*row), (std::vector<std::pair<float, float>>{{50, 150}}));
  EXPECT_TRUE(row->cells[0]->LinePresent(kCellLeft));
  EXPECT_TRUE(row->cells[0]->LinePresent(kCellRight));
  // The cell's edges come from the rulings at 50 and 150, not from the text, which starts at 60.
  // Its text line records the numbers of the rulings on either side, here 1 and 2.
  EXPECT_EQ(Narrow(row->cells[0]->GetText()), "abc");
  EXPECT_EQ(row->cells[0]->textLine->LeftRule(), 1);
  EXPECT_EQ(row->cells[0]->textLine->RightRule(), 2);
}

TEST(ComposeCells, TwoLinesWithoutRulingSplitAtTheSecondsLeft) {
  CTextBlockList blocks = Blocks({TextRun("abc", 60, 100), TextRun("def", 200, 100)});
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0]->Lines().size(), 2u);
  CGRDXSheetRowPtr row = Row(80, 110, 1);
  row->BuildCells({}, blocks, {});
  ASSERT_EQ(row->cells.size(), 2u);
  // With no ruling on the left, the cell begins where its text does.
  EXPECT_FLOAT_EQ(row->cells[0]->left.Value(), 60.0f);
  EXPECT_FLOAT_EQ(row->cells[0]->right.Value(), 200.0f);
  // The shared edge at 200 is just the start of "def", so it divides the cells without drawing a
  // border.
  EXPECT_FALSE(row->cells[0]->LinePresent(kCellRight));
  EXPECT_EQ(Narrow(row->cells[1]->GetText()), "def");
  // Nothing bounds the last text on the right, so its cell is marked open on that side.
  EXPECT_EQ(row->cells[1]->openRight, 1);
}

TEST(ComposeCells, RulingsAtOneXAreOneBoundaryAndATextThereStepsBelowIt) {
  // Rulings within the tolerance of each other (pieces of one rule) are one
  // boundary, the first standing for them: a cut at each would make a cell
  // from x to x.
  CRulingList rulings{Vertical(50, 80, 110, 1), Vertical(50.005f, 80, 110, 2), Vertical(49.997f, 80, 110, 3)};
  // A line "ab" (10 wide at size 10) keys at its start + 10 / 3.3: 50.005.
  // One step down can still match the key stepped from: it steps until it
  // is clear of every key before it.
  CTextBlockList blocks = Blocks({TextRun("ab", 46.974697f, 100)});
  ASSERT_EQ(blocks.size(), 1u);
  CGRDXSheetRow::ElementMap map;
  Row(80, 110, 1)->CollectElements(rulings, blocks, map);
  ASSERT_EQ(map.size(), 2u);
  // The text's key started at 50.005, above the ruling's 50. Stepping down puts it in front of the
  // ruling, so the text still comes after no boundary of its own column.
  EXPECT_FALSE(map[0].second.isRuling);
  // 49.9848 is 0.0202 below the starting key. Half that way, at 49.9949, the key would still be
  // just 0.0051 from the ruling at 50.
  EXPECT_NEAR(map[0].first.Value(), 49.9848f, 1e-4);
  EXPECT_TRUE(map[1].second.isRuling);
  // Number and position are those of the first ruling in the list, even though the third lies
  // further left at 49.997.
  EXPECT_EQ(map[1].second.number, 1);
  EXPECT_FLOAT_EQ(map[1].first.Value(), 50.0f);

  // Two pieces of one rule, each across the row, make no empty cell between them.
  CRulingList pieces{Vertical(50, 80, 110, 1), Vertical(50, 82, 140, 2), Vertical(150, 80, 140, 3)};
  CTextBlockList text = Blocks({TextRun("abc", 60, 100)}, pieces);
  CGRDXSheetRowPtr row = Row(80, 110, 1);
  row->BuildCells(pieces, text, {});
  EXPECT_EQ(Edges(*row), (std::vector<std::pair<float, float>>{{50, 150}}));
}

TEST(ComposeCells, RulingInsideTheTextDoesNotCutIt) {
  // Lines built without the ruling; the row still sees it.
  CTextBlockList blocks = Blocks({TextRun("abcdefgh", 60, 100)});
  // Eight characters 5 wide run from 60 to 100, so the ruling at 80 falls in the middle of the
  // text while 50 and 150 lie clear of it.
  CRulingList rulings{Vertical(50, 80, 110, 1), Vertical(80, 80, 110, 2), Vertical(150, 80, 110, 3)};
  CGRDXSheetRowPtr row = Row(80, 110, 1);
  row->BuildCells(rulings, blocks, {});
  ASSERT_EQ(row->cells.size(), 1u);
  EXPECT_EQ(Edges(*row), (std::vector<std::pair<float, float>>{{50, 150}}));
  EXPECT_EQ(Narrow(row->cells[0]->GetText()), "abcdefgh");
}

TEST(ComposeCells, BoundaryPassFailsWhenAnyLineIsLeftOver) {
  CColumnBoundaryMap boundaries;
  for (float x : {0.0f, 100.0f, 200.0f}) boundaries.Add(x);
  struct Case {
    std::vector<float> starts;
    bool ok;
  };
  // Three boundaries make two intervals, 0..100 and 100..200. Four or three lines leave at least
  // one without an interval of its own; two lines, at 10 and 110, fit exactly.
  for (const Case& c : {Case{{10, 40, 110, 140}, false}, Case{{10, 40, 110}, false}, Case{{10, 110}, true}}) {
    CTextRunList runs;
    for (float x : c.starts) runs.push_back(TextRun("ab", x, 100));
    CTextBlockList blocks = Blocks(runs);
    // The runs must stay separate lines: if those at 10 and 40 were joined, nothing would be left
    // over and the failing cases would test nothing.
    ASSERT_EQ(blocks[0]->Lines().size(), c.starts.size());
    CGRDXSheetRowPtr row = Row(80, 110, 1);
    // Starts as true, so a false afterwards can come from the pass alone.
    bool ok = true;
    row->BuildCellsFromBoundaries(boundaries, {}, blocks, {}, ok, 1);
    EXPECT_EQ(ok, c.ok) << c.starts.size() << " lines";
    // A failed pass leaves the row empty, with no partial set of cells.
    EXPECT_EQ(row->cells.size(), c.ok ? 2u : 0u);
  }
}

TEST(ComposeCells, BoundaryPassLetsALineSpanTwoIntervals) {
  CColumnBoundaryMap boundaries;
  for (float x : {0.0f, 100.0f, 200.0f, 300.0f}) boundaries.Add(x);
  // The heading's 24 characters, 5 wide, run from 10 to 130. That crosses the boundary at 100, so
  // its cell takes both intervals and ends at 200.
  CTextBlockList blocks = Blocks({TextRun("a very wide heading here", 10, 100), TextRun("x", 210, 100)});
  ASSERT_EQ(blocks[0]->Lines().size(), 2u);
  CGRDXSheetRowPtr row = Row(80, 110, 1);
  bool ok = true;
  row->BuildCellsFromBoundaries(boundaries, {}, blocks, {}, ok, 1);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Edges(*row), (std::vector<std::pair<float, float>>{{0, 200}, {200, 300}}));
}

TEST(ComposeCells, LineGroupRunningOnClosesTheRow) {
  CRulingList rulings{Vertical(50, 80, 110, 1), Vertical(150, 80, 110, 2)};
  CTextBlockList blocks = Blocks({TextRun("abc", 60, 100)}, rulings);
  // The rule ends at 180 or at 165, against a last ruling at 150. An overhang of 30 adds a closing
  // cell up to the rule's end; one of 15 is too short and adds none.
  for (float past : {30.0f, 15.0f}) {
    CLineGroupList groups{texttest::RuleGroup(80, 50, 150 + past, 1)};
    CGRDXSheetRowPtr row = Row(80, 110, 1, 1, 0);
    row->BuildCells(rulings, blocks, groups);
    if (past == 30.0f) {
      ASSERT_EQ(row->cells.size(), 2u);
      EXPECT_FLOAT_EQ(row->cells[1]->left.Value(), 150.0f);
      EXPECT_FLOAT_EQ(row->cells[1]->right.Value(), 180.0f);
      EXPECT_EQ(row->cells[1]->openRight, 1);
      EXPECT_TRUE(row->cells[0]->LinePresent(kCellTop));
    } else {
      EXPECT_EQ(row->cells.size(), 1u);
    }
  }
}

TEST(ComposeCells, TopAndBottomComeFromTheCoveringRuling) {
  CGRDXSheetCell cell;
  cell.SetText(100, 200);
  CGRDXLineGroupPtr group = texttest::RuleGroup(50, 0, 90, 1);
  group->AddLine(Horizontal(50, 110, 200));
  group->lines.back()->index = 2;
  // The first line ends at 90, before the cell starts at 100, so the choice must go by coverage
  // and not by list order. The result points at the line held by the group.
  EXPECT_EQ(cell.PickSegment(*group), group->lines[1].get());  // 90 of 100
  CGRDXLineGroupPtr short_ = texttest::RuleGroup(50, 100, 160, 1);
  EXPECT_EQ(cell.PickSegment(*short_), nullptr);  // 60 of 100
}

}  // namespace
