// The worksheet model: columns, narrow-column merges, paper and margins,
// column agreement and rows without cells.

#include <gtest/gtest.h>

#include "compose_test_util.h"

namespace {

using namespace composetest;

CColumnBoundaryMap Boundaries(const std::vector<float>& xs) {
  CColumnBoundaryMap map;
  for (float x : xs) map.Add(x);
  return map;
}

TEST(ComposeSheet, ColumnsComeFromPairsOfBoundariesUpTo255) {
  std::vector<float> xs;
  for (int i = 0; i < 300; ++i) xs.push_back(10.0f * static_cast<float>(i));
  CGRDXSheet many;
  many.SetColumns(Boundaries(xs));
  EXPECT_EQ(many.columns.size(), 255u);
  CGRDXSheet one;
  one.SetColumns(Boundaries({100}));
  EXPECT_TRUE(one.columns.empty());
}

TEST(ComposeSheet, NarrowColumnsCountFourPointsOfContentWidth) {
  struct Case {
    float width;
    float content;
  };
  for (const Case& c : {Case{4.0f, 4.0f}, Case{4.009f, 4.0f}, Case{3.0f, 4.0f}, Case{4.02f, 4.02f}}) {
    CGRDXSheet sheet;
    sheet.SetColumns(Boundaries({100, 100 + c.width}));
    EXPECT_NEAR(sheet.contentWidth.Value(), c.content, 1e-4) << c.width;
  }
}

TEST(ComposeSheet, NarrowColumnsMergeIntoTheirNeighbour) {
  CGRDXSheet sheet;
  sheet.SetColumns(Boundaries({0, 3, 23, 25}));
  ASSERT_EQ(sheet.columns.size(), 3u);
  CGRDXSheetRowPtr row = Row(0, 20, 0);
  const auto cell = [&](int first, int last) {
    CGRDXSheetCellPtr c(new CGRDXSheetCell);
    c->format->firstColumn = first;
    c->format->lastColumn = last;
    row->cells.push_back(c);
    return c;
  };
  CGRDXSheetCellPtr removedOnly = cell(0, 0);
  CGRDXSheetCellPtr spanning = cell(1, 2);
  sheet.rows.push_back(row);
  sheet.MergeNarrowColumns();
  ASSERT_EQ(sheet.columns.size(), 2u);
  EXPECT_FLOAT_EQ(sheet.columns[0]->GetLeft().Value(), 3.0f);
  EXPECT_FLOAT_EQ(sheet.columns[0]->GetWidth().Value(), 23.0f);
  EXPECT_FLOAT_EQ(sheet.columns[1]->GetWidth().Value(), 7.0f);
  EXPECT_EQ(spanning->format->firstColumn, 0);
  EXPECT_EQ(spanning->format->lastColumn, 1);
  EXPECT_EQ(removedOnly->format->firstColumn, 0);
  EXPECT_EQ(removedOnly->format->lastColumn, 0);
  EXPECT_EQ(sheet.removedColumns, (std::vector<int>{0}));
}

TEST(ComposeSheet, AnEmptyCellOfAMergedColumnGivesWayToTheTextBesideIt) {
  for (const bool withText : {true, false}) {
    CGRDXSheet sheet;
    sheet.SetColumns(Boundaries({0, 3, 23, 25}));
    CGRDXSheetRowPtr row = Row(0, 20, 0);
    CGRDXSheetCellPtr strip(new CGRDXSheetCell);
    strip->format->firstColumn = strip->format->lastColumn = 0;
    strip->format->lines[kCellLeft].present = 1;
    CGRDXSheetCellPtr named(new CGRDXSheetCell);
    if (withText) named->SetText(3, 23, CTextLinePtr(new CGRDXTextLine(TextRun("Andhra", 4, 15))));
    named->format->firstColumn = named->format->lastColumn = 1;
    row->cells = {strip, named};
    row->cellCount = 2;
    sheet.rows.push_back(row);
    sheet.MergeNarrowColumns();
    if (withText) {
      ASSERT_EQ(row->cells.size(), 1u);
      EXPECT_EQ(row->cells[0].Get(), named.Get());
      EXPECT_EQ(row->cellCount, 1);
      EXPECT_EQ(named->format->firstColumn, 0);
      EXPECT_EQ(named->format->lines[kCellLeft].present, 1);  // the strip's left line
    } else {
      EXPECT_EQ(row->cells.size(), 2u);  // nothing to hide: both stay
      EXPECT_EQ(row->cellCount, 2);
    }
  }
}

TEST(ComposeSheet, PaperSizeAndOrientation) {
  struct Case {
    int width, height;
    float contentWidth;  // one column this wide
    int paper, landscape;
  };
  for (const Case& c : {Case{595, 842, 400, 2, 0}, Case{842, 595, 400, 2, 1}, Case{595, 842, 900, 4, 0},
                        Case{400, 500, 300, 0, 0}, Case{842, 595, 1200, 4, 1}}) {
    CGRDXSheet sheet;
    sheet.SetColumns(Boundaries({40, 40 + c.contentWidth}));
    PageSize page{c.width, c.height, 0, 0};
    sheet.ChoosePaperSize(page);
    EXPECT_EQ(sheet.paperSize, c.paper) << c.width << "x" << c.height << " " << c.contentWidth;
    EXPECT_EQ(sheet.landscape, c.landscape);
    EXPECT_EQ(page.landscape, c.landscape);
  }
  // Content higher than the largest paper.
  CGRDXSheet tall;
  CSheetRowList rows;
  for (int i = 0; i < 50; ++i) rows.push_back(Row(30.0f * static_cast<float>(i), 30.0f * static_cast<float>(i + 1), 0));
  tall.SetRows(rows, false, CGRDXHeaderDef());
  PageSize page{595, 842, 0, 0};
  tall.ChoosePaperSize(page);
  EXPECT_EQ(tall.paperSize, 4);
}

TEST(ComposeSheet, MarginsTakeTheImageIntoAccount) {
  CGRDXSheet sheet;
  sheet.SetColumns(Boundaries({40, 200}));
  sheet.SetRows({Row(100, 130, 0)}, false, CGRDXHeaderDef());
  CGRDXImagePtr image(new CGRDXImage);
  image->left = 300;
  image->right = 350;
  image->top = 50;
  image->bottom = 90;
  sheet.images.push_back(image);
  PageSize page{595, 842, 0, 0};
  sheet.ChoosePaperSize(page);
  EXPECT_FLOAT_EQ(sheet.leftMargin.Value(), 40.0f);
  EXPECT_FLOAT_EQ(sheet.topMargin.Value(), 50.0f);
  // The image widens the content above the first row.
  EXPECT_FLOAT_EQ(sheet.contentHeight.Value(), 28.0f + 50.0f);
  EXPECT_FLOAT_EQ(sheet.heightOffset.Value(), sheet.contentHeight.Value());
}

TEST(ComposeSheet, SameColumnsWithinThreePoints) {
  const auto columns = [](float shift) {
    CGRDXSheetPtr sheet(new CGRDXSheet);
    sheet->SetColumns(Boundaries({50 + shift, 150 + shift, 250 + shift}));
    return sheet;
  };
  EXPECT_TRUE(columns(0)->HasSameColumns(*columns(2.98f)));
  EXPECT_FALSE(columns(0)->HasSameColumns(*columns(2.995f)));
  EXPECT_FALSE(CGRDXSheet().HasSameColumns(CGRDXSheet()));
}

TEST(ComposeSheet, RowWithoutCellsGetsOneSpanningCell) {
  CGRDXSheet sheet;
  sheet.SetColumns(Boundaries({50, 150, 250, 350}));
  sheet.SetRows({Row(100, 130, 0)}, false, CGRDXHeaderDef());
  sheet.ApplyRulings({}, {});
  const CGRDXSheetRow& row = *sheet.rows[0];
  ASSERT_EQ(row.cells.size(), 1u);
  EXPECT_EQ(row.cellCount, 1);
  EXPECT_EQ(row.cells[0]->format->firstColumn, 0);
  EXPECT_EQ(row.cells[0]->format->lastColumn, 2);
  EXPECT_FLOAT_EQ(row.cells[0]->left.Value(), 50.0f);
  EXPECT_FLOAT_EQ(row.cells[0]->right.Value(), 350.0f);

  CGRDXSheet bare;
  bare.SetRows({Row(100, 130, 0)}, false, CGRDXHeaderDef());
  bare.ApplyRulings({}, {});
  EXPECT_TRUE(bare.rows[0]->cells.empty());
}

TEST(ComposeSheet, EdgeCellsReachTheTableAndFullCellsPadTheirColumn) {
  CGRDXSheet sheet;
  sheet.SetColumns(Boundaries({50, 100, 150}));
  CGRDXSheetRowPtr open = Row(100, 120, 0);
  CGRDXSheetRowPtr ruled = Row(120, 140, 0);
  const auto cell = [](CGRDXSheetRow& row, float left, float right, float textWidth) {
    CTextRunPtr run = TextRun("x", left, 115);
    run->SetWidth(textWidth);
    CGRDXSheetCellPtr c(new CGRDXSheetCell);
    c->SetText(left, right, CTextLinePtr(new CGRDXTextLine(run)));
    row.cells.push_back(c);
    return c;
  };
  CGRDXSheetCellPtr first = cell(*open, 60, 100, 10);
  CGRDXSheetCellPtr last = cell(*open, 100, 140, 48.5f);
  CGRDXSheetCellPtr lined = cell(*ruled, 60, 100, 10);
  lined->format->lines[kCellLeft].present = 1;
  cell(*ruled, 100, 140, 37);
  sheet.SetRows({open, ruled}, false, CGRDXHeaderDef());
  sheet.MarkFullCells();
  EXPECT_FLOAT_EQ(first->left.Value(), 50.0f);
  EXPECT_FLOAT_EQ(last->right.Value(), 150.0f);
  EXPECT_FLOAT_EQ(lined->left.Value(), 60.0f);
  EXPECT_EQ(first->full, 0);
  EXPECT_EQ(last->full, 1);  // 48.5 + 1.5 fills the widened 50
  sheet.ApplyRulings({}, {});
  EXPECT_EQ(sheet.columns[1]->pad, 1);
  EXPECT_EQ(sheet.columns[0]->pad, 0);

  std::vector<std::u16string> texts;
  sheet.CollectRowTexts(100, 120, texts);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"x", u"x"}));
}

TEST(ComposeSheet, AppendSheetMovesRowsAndPictures) {
  CGRDXSheet pending;
  pending.SetColumns(Boundaries({50, 150}));
  pending.SetRows({Row(100, 130, 0), Row(130, 160, 0)}, false, CGRDXHeaderDef());
  pending.ApplyRulings({}, {});
  PageSize page{595, 842, 0, 0};
  pending.ChoosePaperSize(page);

  CGRDXSheet next;
  next.SetColumns(Boundaries({50, 150}));
  next.SetRows({Row(100, 130, 0)}, false, CGRDXHeaderDef());
  next.ApplyRulings({}, {});
  next.columns[0]->pad = 1;
  CGRDXPicturePtr picture(new CGRDXPicture);
  picture->top = 10.0f;
  picture->bottom = 20.0f;
  next.pictures.push_back(picture);
  pending.AppendSheet(next);
  ASSERT_EQ(pending.rows.size(), 3u);
  EXPECT_EQ(pending.rows[2]->cells[0]->format->firstRow, 2);
  EXPECT_FLOAT_EQ(picture->top.Value(), 10.0f + pending.heightOffset.Value());
  EXPECT_EQ(pending.columns[0]->pad, 1);
}

}  // namespace
