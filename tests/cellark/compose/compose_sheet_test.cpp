// The worksheet model: columns, narrow-column merges, paper and margins,
// column agreement and rows without cells.

#include <gtest/gtest.h>

#include <random>

#include "compose_test_util.h"

namespace {

using namespace composetest;

// Each neighbouring pair of boundaries makes one column in SetColumns, so n positions give n - 1
// columns, up to the limit tested below.
CColumnBoundaryMap Boundaries(const std::vector<float>& xs) {
  CColumnBoundaryMap map;
  for (float x : xs) map.Add(x);
  return map;
}

// The fill and diagonal of each cell as first written: every entry of both
// maps tested for every cell. ApplyRulings must pick the same ones.
void ReferenceFillsAndDiagonals(CGRDXSheetRow& row, const RulingMap& slanted, const RulingMap& rectangles) {
  for (const CGRDXSheetCellPtr& cellPtr : row.cells) {
    CGRDXSheetCell& cell = *cellPtr;
    CGRDXCellFormat& format = cell.format;
    const CFuzzyFloat cellLeft = cell.GetLeft();
    const CFuzzyFloat cellRight = cell.GetRight();
    for (const auto& entry : slanted) {
      const auto* ruling = dynamic_cast<const CGRDXRuling*>(entry.second.get());
      if (ruling == nullptr) continue;
      // Y1 is held against the row's top and Y2 against its bottom, each within 3 points, so a
      // diagonal counts only if it runs through the full height of this one row.
      if (!(FuzzyAbs(CFuzzyFloat(ruling->Y1()) - row.top) < CFuzzyFloat(3.0f)) ||
          !(FuzzyAbs(CFuzzyFloat(ruling->Y2()) - row.bottom) < CFuzzyFloat(3.0f))) {
        continue;
      }
      const float minX = std::min(ruling->X1(), ruling->X2());
      const float maxX = std::max(ruling->X1(), ruling->X2());
      if (CFuzzyFloat(maxX) < cellLeft) continue;
      // This is a break and not a continue: the first line that fits the row but starts right of
      // the cell ends the search. The result therefore depends on the map's order, and a faster
      // search has to respect that order too.
      if (CFuzzyFloat(minX) > cellRight) break;
      // A line that begins at the top right and ends at the bottom left, such as x 60 to x 10,
      // goes to kCellUp; the other direction goes to kCellDown. The break after it leaves a cell
      // at most one diagonal from this search.
      format.lines[CFuzzyFloat(ruling->X1()) > CFuzzyFloat(ruling->X2()) ? kCellUp : kCellDown].CopyFrom(*ruling);
      break;
    }
    for (const auto& entry : rectangles) {
      const auto* rect = dynamic_cast<const CGRDXFilledRect*>(entry.second.get());
      if (rect == nullptr) continue;
      const CFuzzyFloat t = FuzzyMax(rect->Y1(), row.top);
      const CFuzzyFloat b = FuzzyMin(rect->y2, row.bottom);
      // The shared height must exceed 0.6 of the row's height, so a 20 point row needs more than
      // 12 points. For a rectangle wholly above or below the row the difference is negative and
      // fails here as well.
      if (!(b - t > row.height * CFuzzyFloat(0.6f))) continue;
      const float minX = std::min(rect->X1(), rect->x2);
      const float maxX = std::max(rect->X1(), rect->x2);
      // The cell may stick out of the rectangle by less than 3 points on either side: a rectangle
      // from 50 to 150 still takes a cell from 48 to 152.
      if (!(cellLeft > CFuzzyFloat(minX - 3.0f) && cellRight < CFuzzyFloat(maxX + 3.0f))) continue;
      const CFuzzyFloat overlap = FuzzyMin(maxX, cellRight) - FuzzyMax(minX, cellLeft);
      // More than half of the cell's width must be covered. This matters for tiny cells, which the
      // 3 point margin lets through: a cell from 47.1 to 51.1 beside a rectangle starting at 50
      // shares only 1.1 of its 4 points and gets no fill.
      if (overlap > (cellRight - cellLeft) / 2.0f && rect->color.family != 11) {
        format.fillColor = rect->color;
        format.fillFlag = 1;
      }
      // The first rectangle that fits the cell ends the search even if it gave no fill. One of
      // colour family 11 therefore keeps a later rectangle from colouring the cell.
      break;
    }
  }
}

// Rows of cells and maps of slanted rulings and rectangles from one seed;
// each map also holds an entry of the other kind.
struct FillCase {
  std::vector<CGRDXSheetRowPtr> rows;
  RulingMap slanted;
  RulingMap rectangles;
};

// Equal seeds give equal cases in separate objects, which lets the test run two implementations on
// the same input. The distributions are not the same in every standard library, so the test
// compares two results and does not expect fixed values. An added or moved draw changes everything
// drawn after it.
FillCase RandomFillCase(unsigned seed) {
  std::mt19937 random(seed);
  auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  auto count = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  FillCase c;
  float y = 100;
  for (int r = count(1, 4); r > 0; --r) {
    const float height = uniform(8, 30);
    CGRDXSheetRowPtr row = Row(y, y + height, 1);
    float x = uniform(0, 30);
    for (int k = count(1, 8); k > 0; --k) {
      const float width = uniform(5, 80);
      CGRDXSheetCellPtr cell(new CGRDXSheetCell);
      cell->SetText(x, x + width);
      row->cells.push_back(cell);
      // The step between cells runs from 2 points of overlap to a gap of 10, so neighbours do not
      // always share an edge.
      x += width + uniform(-2, 10);
    }
    c.rows.push_back(row);
    y += height;
  }
  for (int k = count(0, 8); k > 0; --k) {
    // x2 may fall on either side of x1, which yields diagonals of both directions, while y2 is
    // always greater than y1. The start range reaches from just above the first row into the lower
    // ones.
    const float x1 = uniform(0, 400), x2 = x1 + uniform(-60, 60);
    const float y1 = 100 + uniform(-4, 90), y2 = y1 + uniform(5, 40);
    CGRDXRulingPtr line(new CGRDXSlantLine(CPathPoint{x1, y1}, CPathPoint{x2, y2}, 1, uniform(0.1f, 3), ColorValueTD{}));
    c.slanted.emplace(CEndPointKey{x1, y1, x2, y2}, std::shared_ptr<CGRDXMeta>(line));
  }
  for (int k = count(0, 10); k > 0; --k) {
    // The right edge can lie up to 40 points left of the left one, so the minimum and maximum
    // taken in the search are really needed.
    const float x1 = uniform(-10, 350), x2 = x1 + uniform(-40, 300);
    const float y1 = 100 + uniform(-10, 100), y2 = y1 + uniform(2, 60);
    ColorValueTD color = Rgb(uniform(0, 1), uniform(0, 1), uniform(0, 1));
    if (count(0, 5) == 0) color.family = 11;
    c.rectangles.emplace(CEndPointKey{x1, y1, x2, y2},
                         std::shared_ptr<CGRDXMeta>(new CGRDXFilledRect(x1, y1, x2, y2, color)));
  }
  // This rectangle among the slanted lines, and the straight line among the rectangles below, make
  // the kind check necessary. Both lie across the area of the cells, so an entry taken without
  // that check could change a result.
  c.slanted.emplace(CEndPointKey{500, 500, 510, 510},
                    std::shared_ptr<CGRDXMeta>(new CGRDXFilledRect(0, 100, 400, 300, Rgb(1, 0, 0))));
  c.rectangles.emplace(CEndPointKey{600, 600, 610, 610}, std::shared_ptr<CGRDXMeta>(Horizontal(150, 0, 400)));
  return c;
}

TEST(ComposeSheet, EachCellGetsTheFillAndDiagonalOfTheFirstFittingEntry) {
  int filled = 0, diagonals = 0;
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    FillCase mine = RandomFillCase(seed);
    FillCase theirs = RandomFillCase(seed);
    for (size_t r = 0; r < mine.rows.size(); ++r) {
      mine.rows[r]->ApplyRulings(static_cast<int>(r), mine.slanted, mine.rectangles, {});
      // The reference reads the same maps as ApplyRulings but writes to its own rows, so neither
      // can see a format the other has set.
      ReferenceFillsAndDiagonals(*theirs.rows[r], mine.slanted, mine.rectangles);
      for (size_t j = 0; j < mine.rows[r]->cells.size(); ++j) {
        const CGRDXCellFormat& got = mine.rows[r]->cells[j]->format;
        const CGRDXCellFormat& want = theirs.rows[r]->cells[j]->format;
        EXPECT_EQ(got.fillFlag, want.fillFlag) << "seed " << seed;
        EXPECT_EQ(got.fillColor.red, want.fillColor.red) << "seed " << seed;
        for (int side : {kCellDown, kCellUp}) {
          EXPECT_EQ(got.lines[side].present, want.lines[side].present) << "seed " << seed;
          EXPECT_EQ(got.lines[side].width.Value(), want.lines[side].width.Value()) << "seed " << seed;
        }
        filled += got.fillFlag;
        diagonals += got.lines[kCellDown].present + got.lines[kCellUp].present;
      }
    }
  }
  // These lower bounds make sure that the seeds really produce fills and diagonals. Without them
  // the comparison would also pass if both sides left every cell bare.
  EXPECT_GT(filled, 300);
  EXPECT_GT(diagonals, 100);
}

// 300 boundaries would make 299 columns, and the sheet stops at 255. A single boundary has no
// partner and makes none.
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

// A width of 3 counts as 4, and 4.009 is still taken for 4, while 4.02 counts as itself. The
// change from the minimum to the real width thus lies a small tolerance above 4.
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

// The columns are 3, 20 and 2 points wide. The first is merged into its right neighbour, which
// grows to 23, while the last stays a column and comes out 7 wide. Cells must follow the new
// numbering: the one over columns 1 and 2 moves to 0 and 1, and the one that had only the removed
// column 0 now stands on the column that took it in.
TEST(ComposeSheet, NarrowColumnsMergeIntoTheirNeighbour) {
  CGRDXSheet sheet;
  sheet.SetColumns(Boundaries({0, 3, 23, 25}));
  ASSERT_EQ(sheet.columns.size(), 3u);
  CGRDXSheetRowPtr row = Row(0, 20, 0);
  const auto cell = [&](int first, int last) {
    CGRDXSheetCellPtr c(new CGRDXSheetCell);
    c->format.firstColumn = first;
    c->format.lastColumn = last;
    row->cells.push_back(c);
    return c;
  };
  CGRDXSheetCellPtr removedOnly = cell(0, 0);
  CGRDXSheetCellPtr spanning = cell(1, 2);
  sheet.rows.push_back(row);
  sheet.MergeNarrowColumns();
  ASSERT_EQ(sheet.columns.size(), 2u);
  // The neighbour gains the removed width but keeps its left edge at 3; it does not move back to
  // 0.
  EXPECT_FLOAT_EQ(sheet.columns[0]->GetLeft().Value(), 3.0f);
  EXPECT_FLOAT_EQ(sheet.columns[0]->GetWidth().Value(), 23.0f);
  EXPECT_FLOAT_EQ(sheet.columns[1]->GetWidth().Value(), 7.0f);
  EXPECT_EQ(spanning->format.firstColumn, 0);
  EXPECT_EQ(spanning->format.lastColumn, 1);
  EXPECT_EQ(removedOnly->format.firstColumn, 0);
  EXPECT_EQ(removedOnly->format.lastColumn, 0);
  // The list holds the index the column had before the merge.
  EXPECT_EQ(sheet.removedColumns, (std::vector<int>{0}));
}

// After the merge the strip's column 0 and the named cell's column 1 are the same column, so two
// cells claim one place. If the second has text, the empty strip goes and hands over its border;
// if both are empty, neither is dropped.
TEST(ComposeSheet, AnEmptyCellOfAMergedColumnGivesWayToTheTextBesideIt) {
  for (const bool withText : {true, false}) {
    CGRDXSheet sheet;
    sheet.SetColumns(Boundaries({0, 3, 23, 25}));
    CGRDXSheetRowPtr row = Row(0, 20, 0);
    CGRDXSheetCellPtr strip(new CGRDXSheetCell);
    strip->format.firstColumn = strip->format.lastColumn = 0;
    strip->format.lines[kCellLeft].present = 1;
    CGRDXSheetCellPtr named(new CGRDXSheetCell);
    if (withText) named->SetText(3, 23, CTextLinePtr(new CGRDXTextLine(TextRun("Andhra", 4, 15))));
    named->format.firstColumn = named->format.lastColumn = 1;
    row->cells = {strip, named};
    // The cells are assigned directly, so the count has to be set by hand to match them.
    row->cellCount = 2;
    sheet.rows.push_back(row);
    sheet.MergeNarrowColumns();
    if (withText) {
      ASSERT_EQ(row->cells.size(), 1u);
      EXPECT_EQ(row->cells[0].get(), named.get());
      EXPECT_EQ(row->cellCount, 1);
      EXPECT_EQ(named->format.firstColumn, 0);
      EXPECT_EQ(named->format.lines[kCellLeft].present, 1);  // the strip's left line
    } else {
      EXPECT_EQ(row->cells.size(), 2u);  // nothing to hide: both stay
      EXPECT_EQ(row->cellCount, 2);
    }
  }
}

// A cell that covers no column has no place of its own: the row drops it,
// handing its text to a neighbour, and counts every cell it keeps, so the
// writer, which writes the counted cells at their first columns, neither
// hides a text behind it nor leaves the row's last cell out.
TEST(ComposeSheet, ACellWithoutAColumnHandsItsTextToANeighbour) {
  // The boundaries are 50, 150, 250 and 350. A cell from 148 to 152 straddles one of them without
  // filling a column, and its text goes in front of the next cell's, giving "12". The cell from
  // 350 to 352 lies behind the last column and has only a left neighbour, giving "23".
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> cells;  // edges; the text is the cell's number
    std::vector<std::string> written;             // each column's text
  } cases[] = {
      {"zero width before a cell", {{50, 150}, {150, 150}, {150, 250}, {250, 350}}, {"0", "2", "3"}},
      {"zero width first", {{50, 50}, {50, 150}, {150, 250}, {250, 350}}, {"1", "2", "3"}},
      {"narrow text before a cell", {{50, 150}, {148, 152}, {152, 250}, {250, 350}}, {"0", "12", "3"}},
      {"narrow text last", {{50, 150}, {150, 250}, {250, 350}, {350, 352}}, {"0", "1", "23"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CGRDXSheet sheet;
    sheet.SetColumns(Boundaries({50, 150, 250, 350}));
    CGRDXSheetRowPtr row = Row(100, 120, 0);
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const auto [left, right] = c.cells[i];
      CGRDXSheetCellPtr cell(new CGRDXSheetCell);
      // A cell of zero width gets no text, so its number is missing from the expected columns, as
      // 1 is in the first case.
      if (right - left > 0) {
        const std::string text = std::to_string(i);
        cell->SetText(left, right, CTextLinePtr(new CGRDXTextLine(TextRun(text.c_str(), left + 0.5f, 115, 2))));
      } else {
        cell->SetText(left, right);
      }
      row->cells.push_back(cell);
    }
    sheet.SetRows({row}, false, CGRDXHeaderDef());
    sheet.ApplyRulings({}, {});
    ASSERT_EQ(static_cast<size_t>(row->cellCount), row->cells.size());
    // This stands in for the writer: each cell goes to its first column, and a place that is
    // already filled means that one text would hide another.
    std::vector<std::string> written(sheet.columns.size());
    for (const CGRDXSheetCellPtr& cell : row->cells) {
      ASSERT_GE(cell->format.firstColumn, 0);
      ASSERT_LT(static_cast<size_t>(cell->format.firstColumn), written.size());
      std::string& place = written[static_cast<size_t>(cell->format.firstColumn)];
      EXPECT_TRUE(place.empty()) << "two cells on column " << cell->format.firstColumn;
      for (char16_t u : cell->GetText()) {
        if (u != u' ') place += static_cast<char>(u);  // a merge may put a space between
      }
    }
    EXPECT_EQ(written, c.written);
  }
}

// The page size decides the paper as long as the content fits: a page of 595 by 842 gives 2 with
// 400 points of content but 4 with 900. Landscape follows the page whose width exceeds its height,
// and is written back to the page as well as to the sheet.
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
  // Fifty rows of 30 points reach down to 1500, so height alone moves the same 595 by 842 page
  // from paper 2 to 4.
  for (int i = 0; i < 50; ++i) rows.push_back(Row(30.0f * static_cast<float>(i), 30.0f * static_cast<float>(i + 1), 0));
  tall.SetRows(rows, false, CGRDXHeaderDef());
  PageSize page{595, 842, 0, 0};
  tall.ChoosePaperSize(page);
  EXPECT_EQ(tall.paperSize, 4);
}

// Each margin comes from whatever lies outermost. On the left that is the column at 40, as the
// image starts at 300; at the top it is the image at 50, as the first row starts at 100. The row
// of 30 points counts 28 in the content height, and the 50 points from the image's top to the row
// are added.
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

// The limit of 3 points is exclusive and has a small tolerance: a shift of 2.98 still agrees,
// while 2.995 already counts as 3. Two sheets without columns do not agree, so an empty sheet is
// no match for another.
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

// The new cell covers columns 0 to 2 and takes its edges, 50 and 350, from the first and last
// column. The sheet without columns has nothing to span, so its row stays empty.
TEST(ComposeSheet, RowWithoutCellsGetsOneSpanningCell) {
  CGRDXSheet sheet;
  sheet.SetColumns(Boundaries({50, 150, 250, 350}));
  sheet.SetRows({Row(100, 130, 0)}, false, CGRDXHeaderDef());
  sheet.ApplyRulings({}, {});
  const CGRDXSheetRow& row = *sheet.rows[0];
  ASSERT_EQ(row.cells.size(), 1u);
  EXPECT_EQ(row.cellCount, 1);
  EXPECT_EQ(row.cells[0]->format.firstColumn, 0);
  EXPECT_EQ(row.cells[0]->format.lastColumn, 2);
  EXPECT_FLOAT_EQ(row.cells[0]->left.Value(), 50.0f);
  EXPECT_FLOAT_EQ(row.cells[0]->right.Value(), 350.0f);

  CGRDXSheet bare;
  bare.SetRows({Row(100, 130, 0)}, false, CGRDXHeaderDef());
  bare.ApplyRulings({}, {});
  EXPECT_TRUE(bare.rows[0]->cells.empty());
}

// The table runs from 50 to 150, but the outer cells stop 10 points short on both sides. In the
// open row they are widened to the table's edges, while the present left line in the ruled row
// holds its cell at 60. A full cell then makes ApplyRulings pad its column, which is why
// MarkFullCells runs first.
TEST(ComposeSheet, EdgeCellsReachTheTableAndFullCellsPadTheirColumn) {
  CGRDXSheet sheet;
  sheet.SetColumns(Boundaries({50, 100, 150}));
  CGRDXSheetRowPtr open = Row(100, 120, 0);
  CGRDXSheetRowPtr ruled = Row(120, 140, 0);
  const auto cell = [](CGRDXSheetRow& row, float left, float right, float textWidth) {
    CTextRunPtr run = TextRun("x", left, 115);
    // The width is set by hand, so whether the cell is full depends on the number given and not on
    // the letter.
    run->SetWidth(textWidth);
    CGRDXSheetCellPtr c(new CGRDXSheetCell);
    c->SetText(left, right, CTextLinePtr(new CGRDXTextLine(run)));
    row.cells.push_back(c);
    return c;
  };
  CGRDXSheetCellPtr first = cell(*open, 60, 100, 10);
  CGRDXSheetCellPtr last = cell(*open, 100, 140, 48.5f);
  CGRDXSheetCellPtr lined = cell(*ruled, 60, 100, 10);
  lined->format.lines[kCellLeft].present = 1;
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
  // Both rows have runs at baseline 115, yet only the two texts of the row from 100 to 120 come
  // back: the row's band selects them, not the position of the run.
  sheet.CollectRowTexts(100, 120, texts);
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"x", u"x"}));
}

// Both sheets count rows and heights from their own top. The appended row therefore becomes number
// 2 after 0 and 1, and the picture moves down by the pending sheet's height offset. The paper is
// chosen before the append, the state in which the margins test finds that offset equal to the
// content height.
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
  EXPECT_EQ(pending.rows[2]->cells[0]->format.firstRow, 2);
  // The offset is read after the append, so this also fails if AppendSheet changes it once the
  // pictures have been moved.
  EXPECT_FLOAT_EQ(picture->top.Value(), 10.0f + pending.heightOffset.Value());
  EXPECT_EQ(pending.columns[0]->pad, 1);
}

}  // namespace
