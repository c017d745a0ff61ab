// Header mode of the row cells: rows of a header area left out on continued
// pages, the filler cells between rulings, and what the grid composer hands
// its rows.

#include <gtest/gtest.h>

#include "compose_test_util.h"

namespace {

using namespace composetest;

// Checks which cells a row gets when header areas are involved, first on single rows and then
// through the grid composer. A row compares its own extent with the areas in its definition and,
// when suppression is on, yields no cells. Rows can also be filled with empty cells between
// neighbouring rulings. The last tests run BuildRowCells over two ruled rows to see how the
// composer's mode, definition and same-definition flag reach the rows and shape the boundary map.
TEST(HeaderCells, RowInsideALeftOutAreaGetsNoCells) {
  struct Case {
    const char* name;
    int area;  // 2 or 3
    bool used;
    int first, second;
    uint8_t suppress;
    float top, bottom;
    bool cells;
  };
  // The row must lie wholly within the area for its cells to go. A shared edge still counts as
  // inside: 90..120 fits 80..120, but not 80..115 or 95..120.
  const Case cases[] = {
      {"inside area 2", 2, true, 80, 120, 1, 90, 120, false},
      {"inside area 3", 3, true, 80, 120, 1, 90, 120, false},
      {"suppression off", 2, true, 80, 120, 0, 90, 120, true},
      {"area not used", 2, false, 80, 120, 1, 90, 120, true},
      {"reaching below the area", 2, true, 80, 115, 1, 90, 120, true},
      {"starting above the area", 3, true, 95, 120, 1, 90, 120, true},
  };
  CRulingList rulings{Vertical(50, 80, 130, 1), Vertical(150, 80, 130, 2)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTextBlockList blocks = Blocks({TextRun("abc", 60, 110)}, rulings);
    CGRDXSheetRowPtr row = Row(c.top, c.bottom, 1);
    CGRDXHeaderArea& area = c.area == 2 ? row->definition.area2 : row->definition.area3;
    area = CGRDXHeaderArea{c.used, c.first, c.second, 0, 0};
    // The area not under test gets 0, so a missing cell can be put down to the one area set above.
    row->SetAreaSuppression(c.area == 2 ? c.suppress : 0, c.area == 3 ? c.suppress : 0);

    row->BuildCells(rulings, blocks, {});
    EXPECT_EQ(row->cells.size(), c.cells ? 1u : 0u);

    // The boundary pass passes over the intervals that yield no cell and
    // still ends.
    row->cells.clear();
    CColumnBoundaryMap boundaries;
    for (float x : {50.0f, 150.0f, 250.0f}) boundaries.Add(x);
    bool ok = true;
    row->BuildCellsFromBoundaries(boundaries, rulings, blocks, {}, ok, 1);
    // The suppressed row's text finds no cell, yet this does not count as a line left over and the
    // pass still succeeds.
    EXPECT_TRUE(ok);
    // Boundaries 50, 150 and 250 give two intervals. The text at 60 belongs to the first; 150..250
    // gets a cell all the same.
    EXPECT_EQ(row->cells.size(), c.cells ? 2u : 0u);
  }
}

TEST(HeaderCells, FillerCellsBetweenNeighbouringRulings) {
  CSheetColumnList columns;
  for (auto [l, r] : {std::pair{50.0f, 100.0f}, {100.0f, 150.0f}, {150.0f, 250.0f}, {250.0f, 350.0f}}) {
    CGRDXSheetColumnPtr column(new CGRDXSheetColumn);
    column->SetEdges(l, r);
    columns.push_back(column);
  }
  CRulingList rulings{Vertical(50, 0, 200, 1), Vertical(150, 0, 200, 2), Vertical(250, 0, 200, 3),
                      Vertical(350, 0, 200, 4)};
  CGRDXLineGroupPtr above = texttest::RuleGroup(100, 50, 350, 1);

  CGRDXSheetRowPtr row = Row(100, 113, 0);
  // A filler cell needs a ruling on both sides, so a single ruling gives none and the call reports
  // false. The four rulings below give three cells.
  EXPECT_FALSE(row->BuildRulingCells({rulings[0]}, above.get(), nullptr, columns));
  EXPECT_TRUE(row->cells.empty());

  ASSERT_TRUE(row->BuildRulingCells(rulings, above.get(), nullptr, columns));
  ASSERT_EQ(row->cells.size(), 3u);
  EXPECT_EQ(row->cellCount, 3);
  // The first cell ends at column 1 and takes column 0 with it.
  const std::pair<int, int> spans[] = {{0, 1}, {2, 2}, {3, 3}};
  for (size_t i = 0; i < 3; ++i) {
    const CGRDXSheetCell& cell = *row->cells[i];
    // Columns count from 0. No ruling stands at 100, so the cell 50..150 covers columns 0 and 1,
    // while the other two cells match one column apiece.
    EXPECT_EQ(cell.format.firstColumn, spans[i].first) << i;
    EXPECT_EQ(cell.format.lastColumn, spans[i].second) << i;
    EXPECT_FLOAT_EQ(cell.left.Value(), rulings[i]->GetPosition().Value());
    EXPECT_FLOAT_EQ(cell.right.Value(), rulings[i + 1]->GetPosition().Value());
    EXPECT_TRUE(cell.GetText().empty());
    // An empty cell still has a text line object, which carries the numbers of its two rulings.
    EXPECT_EQ(cell.textLine->LeftRule(), static_cast<int>(i) + 1);
    EXPECT_EQ(cell.textLine->RightRule(), static_cast<int>(i) + 2);
    EXPECT_TRUE(cell.LinePresent(kCellLeft));
    EXPECT_TRUE(cell.LinePresent(kCellRight));
    // The rule at 100 runs from 50 to 350 along the row's top and so covers the three cells. No
    // group was passed for below, hence no bottom line.
    EXPECT_TRUE(cell.LinePresent(kCellTop));
    EXPECT_FALSE(cell.LinePresent(kCellBottom));
  }
}

// The values come in order of position, not of adding: the tests expect 200, which the second row
// brings, between 150 and 250.
std::vector<float> Keys(const CColumnBoundaryMap& map) {
  std::vector<float> out;
  for (const auto& entry : map.Boundaries()) out.push_back(entry.second);
  return out;
}

// A ruled row of three cells (x 50..350) at 80..110 and a row of one ruled
// cell 50..200 below it.
void TwoRuledRows(CGRDXGridComposer& c) {
  c.definition.area1 = CGRDXHeaderArea{true, 0, 1000, 0, 0};
  // Rulings 1 to 4 stop at 110 and bound the upper row; 5 and 6 start there and bound the lower.
  // Both rows have one at x 50, which must give a single boundary.
  c.verticalRulings = {Vertical(50, 80, 110, 1), Vertical(150, 80, 110, 2), Vertical(250, 80, 110, 3),
                       Vertical(350, 80, 110, 4), Vertical(50, 110, 140, 5), Vertical(200, 110, 140, 6)};
  c.sheet = CGRDXSheetPtr(new CGRDXSheet);
  c.sheet->rows = {Row(80, 110, 0), Row(110, 140, 0)};
}

TEST(HeaderCells, RowsTakeTheDefinitionAndHeaderModeKeepsTheFirstBoundaries) {
  for (uint8_t mode : {0, 1}) {
    SCOPED_TRACE(mode);
    CGRDXGridComposer c;
    c.headerMode = mode;
    TwoRuledRows(c);
    CColumnBoundaryMap map;
    // The first row leaves four boundaries in the map. The second has one cell, and as 4 is more
    // than 1, header mode drops its edge at 200.
    c.BuildRowCells(map);
    // In header mode the narrower row adds no boundary once the map holds
    // more than it has cells.
    EXPECT_EQ(Keys(map), mode != 0 ? (std::vector<float>{50, 150, 250, 350})
                                   : (std::vector<float>{50, 150, 200, 250, 350}));
    EXPECT_EQ(c.sheet->rows[1]->headerDefinition, mode);
  }
}

TEST(HeaderCells, ContinuedPageLeavesItsHeaderRowWithoutCells) {
  for (uint8_t same : {0, 1}) {
    SCOPED_TRACE(same);
    CGRDXGridComposer c;
    c.headerMode = 1;
    c.sameDefinition = same;
    TwoRuledRows(c);
    // Area 2 ends at 115, so it holds the row 80..110 but not the row 110..140.
    c.definition.area2 = CGRDXHeaderArea{true, 75, 115, 0, 0};
    c.definition.area3 = CGRDXHeaderArea{true, 75, 145, 0, 0};
    // Area 3 would hold both rows. Skipping it keeps its suppression at 0, and so the second row
    // keeps its cell.
    c.definition.skipArea3 = true;
    CColumnBoundaryMap map;
    c.BuildRowCells(map);
    const CGRDXSheetRow& header = *c.sheet->rows[0];
    EXPECT_EQ(header.definition.area2.second, 115);
    // The composer hands its same-definition flag to the row as the suppression of area 2, which
    // the first test sets by hand.
    EXPECT_EQ(header.area2Suppress, same);
    EXPECT_EQ(header.area3Suppress, 0);
    EXPECT_EQ(header.cells.size(), same != 0 ? 0u : 3u);
    EXPECT_EQ(c.sheet->rows[1]->cells.size(), 1u);
  }
}

}  // namespace
