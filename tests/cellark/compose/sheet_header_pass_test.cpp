// The final pass of a sheet with a table-header definition: filler rows for
// the header areas, the header bands evened out, and a failed pass leaving
// the rows alone.

#include <gtest/gtest.h>

#include "5_compose/CGRDXSheet.h"
#include "compose_test_util.h"

namespace {

using namespace composetest;

constexpr float kFiller = 13.0f;

// Two columns 50..150..250 with a ruling on each edge, under a definition
// that lays out its header areas.
CGRDXSheetPtr HeaderSheet() {
  CGRDXSheetPtr sheet(new CGRDXSheet);
  sheet->headerDefinitionFlag = 1;
  sheet->headerDefinition = std::shared_ptr<CGRDXHeaderDef>(new CGRDXHeaderDef);
  sheet->headerDefinition->options = 1;
  for (float left : {50.0f, 150.0f}) {
    CGRDXSheetColumnPtr column(new CGRDXSheetColumn);
    column->SetEdges(left, left + 100.0f);
    sheet->columns.push_back(column);
  }
  sheet->verticalRulings = {Vertical(50, 0, 800, 1), Vertical(150, 0, 800, 2), Vertical(250, 0, 800, 3)};
  return sheet;
}

// A row of a page with one cell per column, each with the given bottom line.
CGRDXSheetRowPtr AddRow(CGRDXSheet& sheet, int page, float top, float bottom, bool bottomLine, int below = 0) {
  CGRDXSheetRowPtr row = Row(top, bottom, 0, 0, below);
  row->pageNumber = page;
  for (int c = 0; c < 2; ++c) {
    CGRDXSheetCellPtr cell(new CGRDXSheetCell);
    cell->SetText(50.0f + 100.0f * static_cast<float>(c), 150.0f + 100.0f * static_cast<float>(c));
    cell->format.firstColumn = c;
    cell->format.lastColumn = c;
    cell->format.lines[kCellBottom].present = bottomLine ? 1 : 0;
    row->cells.push_back(cell);
  }
  row->cellCount = 2;
  sheet.rows.push_back(row);
  return row;
}

bool BottomLine(const CGRDXSheetRow& row) {
  for (const CGRDXSheetCellPtr& cell : row.cells) {
    if (cell->format.lines[kCellBottom].present == 0) return false;
  }
  return !row.cells.empty();
}

void ExpectCellsOnTheirRows(const CGRDXSheet& sheet) {
  for (size_t i = 0; i < sheet.rows.size(); ++i) {
    for (const CGRDXSheetCellPtr& cell : sheet.rows[i]->cells) {
      EXPECT_EQ(cell->format.firstRow, static_cast<int>(i));
      EXPECT_EQ(cell->format.lastRow, static_cast<int>(i));
    }
  }
}

TEST(HeaderPass, AreasOfTwoAndThreeRowsAreEvenedOutWithFillerRows) {
  CGRDXSheetPtr sheet = HeaderSheet();
  // Page 1: an area 100..140 of two rows; page 2: the same band in three.
  CGRDXSheetRowPtr a0 = AddRow(*sheet, 1, 100, 120, false);
  CGRDXSheetRowPtr a1 = AddRow(*sheet, 1, 120, 140, true);
  AddRow(*sheet, 2, 100, 113, false);
  AddRow(*sheet, 2, 113, 126, false);
  AddRow(*sheet, 2, 126, 140, true);
  sheet->headerSpans = {{1, 2, 100.0f, 140.0f, 20.0f}, {2, 3, 100.0f, 140.0f, 14.0f}};

  ASSERT_TRUE(sheet->FinishSheet());
  ASSERT_EQ(sheet->rows.size(), 6u);
  // The filler row stands before the area's last row, which keeps the
  // area's bottom line.
  EXPECT_EQ(sheet->rows[0].get(), a0.get());
  EXPECT_EQ(sheet->rows[2].get(), a1.get());
  EXPECT_TRUE(BottomLine(*a1));
  const CGRDXSheetRow& filler = *sheet->rows[1];
  EXPECT_EQ(filler.pageNumber, 1);
  EXPECT_FLOAT_EQ(filler.top.Value(), 113.0f);  // below the first row, made 13 high
  ASSERT_EQ(filler.cells.size(), 2u);
  EXPECT_EQ(filler.cellCount, 2);
  for (size_t c = 0; c < 2; ++c) {
    const CGRDXCellFormat& f = filler.cells[c]->format;
    EXPECT_EQ(f.lastColumn, static_cast<int>(c));
    EXPECT_EQ(f.lines[kCellLeft].present, 1);
    EXPECT_EQ(f.lines[kCellRight].present, 1);
    EXPECT_EQ(f.lines[kCellBottom].present, 0);
  }
  for (const CGRDXSheetRowPtr& row : sheet->rows) EXPECT_FLOAT_EQ(row->height.Value(), kFiller);
  ExpectCellsOnTheirRows(*sheet);
  // The pass state is forgotten.
  EXPECT_TRUE(sheet->headerSpans.empty());
  EXPECT_EQ(sheet->appendedRows, 0);
}

TEST(HeaderPass, AOneRowAreaGrowsBelowItsRowAndHandsDownItsBottomLine) {
  CGRDXSheetPtr sheet = HeaderSheet();
  sheet->headerLines[1] = {texttest::RuleGroup(100, 50, 250, 1), texttest::RuleGroup(140, 50, 250, 2)};
  CGRDXSheetRowPtr single = AddRow(*sheet, 1, 100, 140, true, 2);
  CGRDXSheetRowPtr after = AddRow(*sheet, 1, 140, 160, true);
  AddRow(*sheet, 2, 100, 120, false);
  AddRow(*sheet, 2, 120, 140, true);
  // The reference length 40 holds two rows: page 1's area plans two.
  sheet->headerSpans = {{1, 1, 100.0f, 140.0f, 40.0f}, {2, 2, 100.0f, 140.0f, 20.0f}};

  ASSERT_TRUE(sheet->FinishSheet());
  ASSERT_EQ(sheet->rows.size(), 5u);
  EXPECT_EQ(sheet->rows[0].get(), single.get());
  EXPECT_EQ(sheet->rows[2].get(), after.get());
  EXPECT_EQ(single->groupBelow, 0);
  EXPECT_FALSE(BottomLine(*single));
  const CGRDXSheetRow& filler = *sheet->rows[1];
  EXPECT_EQ(filler.groupBelow, 2);
  EXPECT_TRUE(BottomLine(filler));
  EXPECT_FLOAT_EQ(filler.top.Value(), 113.0f);
  EXPECT_FLOAT_EQ(filler.height.Value(), kFiller);
  EXPECT_FLOAT_EQ(single->height.Value(), kFiller);
  // A row outside any area moves up by what the rows above gave away:
  // 40 - 13 = 27.
  EXPECT_FLOAT_EQ(after->top.Value(), 113.0f);
  EXPECT_FLOAT_EQ(after->height.Value(), 20.0f);
  ExpectCellsOnTheirRows(*sheet);
  EXPECT_TRUE(sheet->headerLines[1].empty());  // emptied, the key stays
}

TEST(HeaderPass, AFailingRowLeavesEveryRowAsItWas) {
  struct Case {
    const char* name;
    int lastPage;      // the page of the last row
    float lastBottom;  // its bottom
  };
  const Case cases[] = {
      {"a page without a plan", 3, 140},
      {"a row reaching below its open area", 1, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGRDXSheetPtr sheet = HeaderSheet();
    sheet->headerLines[2] = {texttest::RuleGroup(140, 50, 250, 1)};
    // Page 2's one-row area is laid out (filler rows, its bottom line handed
    // down) before the last row fails the pass.
    AddRow(*sheet, 2, 100, 140, true, 1);
    AddRow(*sheet, 1, 100, 120, false);
    AddRow(*sheet, c.lastPage, 120, c.lastBottom, true, 1);
    sheet->headerSpans = {{2, 1, 100.0f, 140.0f, 40.0f}, {1, 2, 100.0f, 140.0f, 20.0f}, {4, 3, 100.0f, 140.0f, 14.0f}};
    std::vector<std::pair<float, float>> bands;
    for (const CGRDXSheetRowPtr& row : sheet->rows) bands.emplace_back(row->top.Value(), row->bottom.Value());

    EXPECT_FALSE(sheet->FinishSheet());
    ASSERT_EQ(sheet->rows.size(), bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
      const CGRDXSheetRow& row = *sheet->rows[i];
      EXPECT_FLOAT_EQ(row.top.Value(), bands[i].first) << i;
      EXPECT_FLOAT_EQ(row.bottom.Value(), bands[i].second) << i;
      EXPECT_FLOAT_EQ(row.height.Value(), bands[i].second - bands[i].first) << i;
    }
    EXPECT_EQ(sheet->rows[0]->groupBelow, 1);
    EXPECT_TRUE(BottomLine(*sheet->rows[0]));
    EXPECT_TRUE(BottomLine(*sheet->rows[2]));
    EXPECT_TRUE(sheet->headerSpans.empty());
    EXPECT_TRUE(sheet->headerBands.empty());
  }
}

TEST(HeaderPass, HeaderBandsAreMadeAsTallAsTheTallest) {
  CGRDXSheetPtr sheet = HeaderSheet();
  // Page 1: a band of two rows above a data row; page 2: a band of one row
  // above a data row. Every row is an area of its own.
  const float tops[] = {100, 120, 140, 100, 120};
  const int pages[] = {1, 1, 1, 2, 2};
  const int marks[] = {CGRDXSheet::kBandFirst, CGRDXSheet::kBandLast, 0,
                       CGRDXSheet::kBandFirst | CGRDXSheet::kBandLast, 0};
  for (size_t i = 0; i < 5; ++i) {
    AddRow(*sheet, pages[i], tops[i], tops[i] + 20.0f, true)->headerBandMark = marks[i];
    sheet->headerSpans.push_back({pages[i], 1, tops[i], tops[i] + 20.0f, 20.0f});
  }
  // A second length makes the plan worth running; its area has rows enough.
  sheet->headerSpans.push_back({2, 2, 300.0f, 340.0f, 20.0f});
  CGRDXSheetRowPtr pageTwoData = sheet->rows[4];
  pageTwoData->cells[1]->format.lines[kCellRight].present = 1;

  ASSERT_TRUE(sheet->FinishSheet());
  EXPECT_EQ(sheet->largestHeaderBand, 2);
  EXPECT_EQ(sheet->headerBands, (std::vector<std::pair<int, int>>{{2, 2}, {4, 1}}));
  ASSERT_EQ(sheet->rows.size(), 6u);
  // The new row follows page 2's band and copies the row after it.
  const CGRDXSheetRow& added = *sheet->rows[4];
  EXPECT_EQ(sheet->rows[5].get(), pageTwoData.get());
  EXPECT_FLOAT_EQ(added.height.Value(), kFiller);
  ASSERT_EQ(added.cells.size(), 2u);
  EXPECT_EQ(added.cells[1]->format.lines[kCellRight].present, 1);
  EXPECT_EQ(added.cells[1]->format.lines[kCellBottom].present, 0);
  EXPECT_FALSE(added.cells[0]->textLine);
  ExpectCellsOnTheirRows(*sheet);
}

TEST(HeaderPass, OnlyADefinitionThatAsksForItIsLaidOut) {
  CGRDXSheetPtr sheet = HeaderSheet();
  sheet->headerDefinition->options = 0;
  AddRow(*sheet, 1, 100, 120, false);
  AddRow(*sheet, 1, 120, 140, true);
  AddRow(*sheet, 2, 100, 140, true);
  sheet->headerSpans = {{1, 2, 100.0f, 140.0f, 20.0f}, {2, 1, 100.0f, 140.0f, 40.0f}};
  EXPECT_FALSE(sheet->FinishSheet());
  EXPECT_EQ(sheet->rows.size(), 3u);
  EXPECT_FLOAT_EQ(sheet->rows[2]->height.Value(), 40.0f);
}

TEST(SheetRows, HeaderBandMarks) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> rows;
    bool skip;
    std::vector<int> marks;
  };
  constexpr int F = CGRDXSheet::kBandFirst;
  constexpr int L = CGRDXSheet::kBandLast;
  const Case cases[] = {
      {"a band of two rows", {{90, 100}, {100, 120}, {120, 150}, {150, 170}}, true, {0, F, L, 0}},
      {"a row equal to the band is inside", {{90, 100}, {100, 150}, {150, 170}}, true, {0, F | L, 0}},
      {"reaching the last row: no closing mark", {{90, 100}, {100, 120}, {120, 150}}, true, {0, F, 0}},
      {"starting at the first row", {{100, 120}, {150, 170}}, true, {F | L, 0}},
      {"a row reaching past the band is outside", {{100, 151}, {151, 170}}, true, {0, 0}},
      {"the area is not skipped: no marks", {{90, 100}, {100, 120}, {150, 170}}, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGRDXHeaderDef definition;
    definition.area2 = CGRDXHeaderArea{true, 100, 150, 0, 0};
    definition.skipArea2 = c.skip;
    CSheetRowList rows;
    for (auto [top, bottom] : c.rows) rows.push_back(Row(top, bottom, 0));
    CGRDXSheet sheet;
    sheet.SetRows(rows, true, definition);
    std::vector<int> marks;
    for (const CGRDXSheetRowPtr& row : sheet.rows) marks.push_back(row->headerBandMark);
    EXPECT_EQ(marks, c.marks);
  }
  // Without header mode nothing is marked.
  CGRDXHeaderDef definition;
  definition.area2 = CGRDXHeaderArea{true, 100, 150, 0, 0};
  definition.skipArea2 = true;
  CGRDXSheet plain;
  plain.SetRows({Row(100, 120, 0), Row(150, 170, 0)}, false, definition);
  EXPECT_EQ(plain.rows[0]->headerBandMark, 0);
}

}  // namespace
