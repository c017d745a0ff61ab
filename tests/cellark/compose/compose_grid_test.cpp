// The grid composer: column boundaries, row bands, the alignment pass and
// the open edges of a table.

#include <gtest/gtest.h>

#include "compose_test_util.h"

namespace {

using namespace composetest;
using Edge = CGRDXGridComposer::Edge;
using Relation = CGRDXGridComposer::Relation;

std::vector<float> Keys(const CColumnBoundaryMap& map) {
  std::vector<float> out;
  for (const auto& entry : map.Boundaries()) out.push_back(entry.second);
  return out;
}

TEST(ComposeGrid, BoundariesWithinOneAndAHalfKeepTheSmaller) {
  struct Case {
    std::vector<float> added;
    std::vector<float> kept;
  };
  for (const Case& c : {Case{{100.0f, 101.2f}, {100.0f}}, Case{{101.2f, 100.0f}, {100.0f}},
                        Case{{100.0f, 101.6f}, {100.0f, 101.6f}}}) {
    CColumnBoundaryMap map;
    for (float x : c.added) map.Add(x);
    EXPECT_EQ(Keys(map), c.kept);
  }
}

// A composer whose element map holds the blocks and the horizontal rules.
CGRDXGridComposer& Compose(CGRDXGridComposer& composer, const CTextRunList& runs, const std::vector<float>& rules) {
  for (float y : rules) composer.horizontalRulings.push_back(Horizontal(y, 0, 300));
  for (size_t i = 0; i < composer.horizontalRulings.size(); ++i) {
    composer.horizontalRulings[i]->index = static_cast<int>(i) + 1;
  }
  composer.blocks = Blocks(runs);
  composer.MarkBlockRules(composer.blocks);
  return composer;
}

TEST(ComposeGrid, RowHeightIsAtLeastTheTextAndFourPoints) {
  for (const auto& [bottom, height] : {std::pair{108.0f, 14.0f}, std::pair{120.0f, 20.0f}}) {
    CGRDXGridComposer composer;
    Compose(composer, {TextRun("abc", 50, 105)}, {100, bottom});
    CSheetRowList rows = composer.BuildRowBands();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FLOAT_EQ(rows[0]->height.Value(), height);
    EXPECT_EQ(rows[0]->groupAbove, 1);
    EXPECT_EQ(rows[0]->groupBelow, 2);
    EXPECT_EQ(rows[0]->blockNumber, 1);
  }
  // Two rules in a row: a row without a block.
  CGRDXGridComposer empty;
  Compose(empty, {TextRun("abc", 50, 200)}, {100, 102.5f});
  CSheetRowList rows = empty.BuildRowBands();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->blockNumber, 0);
  EXPECT_FLOAT_EQ(rows[0]->height.Value(), 4.0f);
}

TEST(ComposeGrid, RowsOfTextKeepTheRuleAboveThem) {
  CGRDXGridComposer composer;
  Compose(composer, {TextRun("one", 50, 120), TextRun("two", 50, 140)}, {100});
  CSheetRowList rows = composer.BuildRowBands();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->groupAbove, 1);
  EXPECT_FLOAT_EQ(rows[0]->top.Value(), 100.0f);
  EXPECT_EQ(rows[1]->groupAbove, 0);
  EXPECT_FLOAT_EQ(rows[1]->top.Value(), 120.0f);
}

TEST(ComposeGrid, BandFlagIsTestedAtTheBlocksMiddle) {
  // A block on baseline 152, size 10, in a band 100..160: its middle is 147.
  for (const auto& [rulingEnd, flag] : {std::pair{148.0f, 0}, std::pair{145.0f, 1}}) {
    CGRDXGridComposer composer;
    composer.verticalRulings = {Vertical(40, 100, 160, 1), Vertical(300, 100, rulingEnd, 2),
                                Vertical(560, 100, 160, 3)};
    composer.StoreRectangles({CGRDXFilledRectPtr(new CGRDXFilledRect(40, 100, 560, 160, Rgb(0.8f, 0.8f, 0.8f)))});
    composer.blocks = Blocks({TextRun("abc", 50, 152)});
    composer.blocks[0]->SetBand(1, 40, 560);
    composer.MarkBlockRules(composer.blocks);
    CSheetRowList rows = composer.BuildRowBands();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->bandFlag, flag) << rulingEnd;
  }
}

TEST(ComposeGrid, EdgeRelations) {
  struct Case {
    Edge a, b;
    Relation expected;
  };
  const auto text = [](float s, float e) { return Edge{s, e, 0.0f, 0}; };
  const auto line = [](float x) { return Edge{0.0f, 0.0f, x, 1}; };
  for (const Case& c : {
           Case{text(10, 50), text(12, 48), Relation::kOverlapReaching},
           Case{text(12, 48), text(10, 50), Relation::kOverlapInside},
           Case{text(10, 20), text(19, 60), Relation::kConflict},
           Case{text(10, 20), text(20, 60), Relation::kBefore},
           // A bold total's glyph boxes reach a fraction past the column.
           Case{text(10, 20.3f), text(20, 60), Relation::kBefore},
           Case{text(19.7f, 60), text(10, 20), Relation::kAfter},
           Case{text(10, 20.6f), text(20, 60), Relation::kConflict},
           Case{text(60, 80), text(20, 60), Relation::kAfter},
           Case{line(30), text(20, 60), Relation::kConflict},
           Case{line(20), text(20, 60), Relation::kBefore},
           Case{text(20, 60), line(20.005f), Relation::kAfter},
           Case{line(100), line(100.005f), Relation::kSameLine},
           Case{line(90), line(100), Relation::kBefore},
       }) {
    EXPECT_EQ(CGRDXGridComposer::Relate(c.a, c.b), c.expected)
        << c.a.start.Value() << "-" << c.a.end.Value() << "/" << c.a.x.Value() << " vs " << c.b.start.Value() << "-"
        << c.b.end.Value() << "/" << c.b.x.Value();
  }
}

CGRDXSheetRowPtr TextRow(const std::vector<std::pair<float, float>>& texts) {
  CGRDXSheetRowPtr row(new CGRDXSheetRow);
  for (const auto& [s, e] : texts) {
    CTextRunPtr run = TextRun("x", s, 100);
    run->SetWidth(e - s);
    CGRDXSheetCellPtr cell(new CGRDXSheetCell);
    cell->SetText(s, e, CTextLinePtr(new CGRDXTextLine(run)));
    row->cells.push_back(cell);
  }
  return row;
}

std::vector<std::pair<float, float>> OwnEdges(const CGRDXSheetRow& row) {
  std::vector<std::pair<float, float>> out;
  for (const auto& cell : row.cells) out.emplace_back(cell->GetLeft().Value(), cell->GetRight().Value());
  return out;
}

TEST(ComposeGrid, AlignedRowsShareTheirCellEdges) {
  CGRDXGridComposer composer;
  composer.sheet = CGRDXSheetPtr(new CGRDXSheet);
  composer.sheet->rows = {TextRow({{10, 30}, {50, 80}}), TextRow({{12, 28}, {55, 90}})};
  composer.AlignCellEdges();
  for (const auto& row : composer.sheet->rows) {
    EXPECT_EQ(OwnEdges(*row), (std::vector<std::pair<float, float>>{{10, 50}, {50, 90}}));
  }
}

// A right-aligned column whose starts differ by less than the tolerance
// from one row to the next, yet more between the first and the last: every
// row's value still takes the column's one left edge, the smallest start.
TEST(ComposeGrid, ColumnStartsCreepingWithinTheToleranceShareOneEdge) {
  CGRDXGridComposer composer;
  composer.sheet = CGRDXSheetPtr(new CGRDXSheet);
  const float starts[] = {50.0f, 50.008f, 50.016f, 50.024f, 50.032f};
  for (float s : starts) composer.sheet->rows.push_back(TextRow({{10, 30}, {s, 80}}));
  composer.AlignCellEdges();
  for (size_t r = 0; r < composer.sheet->rows.size(); ++r) {
    const CGRDXSheetRow& row = *composer.sheet->rows[r];
    ASSERT_EQ(row.cells.size(), 2u);
    EXPECT_TRUE(row.cells[1]->HasOwnLeft()) << r;
    EXPECT_FLOAT_EQ(row.cells[1]->GetLeft().Value(), 50.0f) << r;
    EXPECT_FLOAT_EQ(row.cells[0]->GetRight().Value(), 50.0f) << r;
  }
}

// A heading row widens its group's column; a long text further right then
// starts a new group whose rows hold the same values without the heading.
// A column lying inside the one above it and aligned with it left, right or
// centre continues it and takes its start, so the values of both groups
// land in one sheet column; any other column keeps its own start.
TEST(ComposeGrid, AColumnContinuingTheOneAboveTakesItsStart) {
  struct Case {
    float start;
    float end;
    float left;
  };
  for (const Case& c : {Case{203, 217, 190}, Case{215, 230, 190}, Case{190, 200, 190}, Case{195, 205, 195},
                        Case{185, 217, 185}}) {
    CGRDXGridComposer composer;
    composer.sheet = CGRDXSheetPtr(new CGRDXSheet);
    composer.sheet->rows = {TextRow({{10, 40}, {190, 230}, {300, 340}, {360, 400}}),
                            TextRow({{10, 40}, {203, 217}, {300, 330}}),
                            TextRow({{10, 40}, {c.start, c.end}, {300, 370}}),
                            TextRow({{10, 40}, {c.start, c.end}, {300, 320}})};
    composer.AlignCellEdges();
    for (size_t r = 0; r < composer.sheet->rows.size(); ++r) {
      const CGRDXSheetRow& row = *composer.sheet->rows[r];
      const float left = r < 2 ? 190.0f : c.left;
      EXPECT_FLOAT_EQ(row.cells[1]->GetLeft().Value(), left) << c.start << "-" << c.end << " row " << r;
      EXPECT_FLOAT_EQ(row.cells[0]->GetRight().Value(), left) << c.start << "-" << c.end << " row " << r;
      EXPECT_FLOAT_EQ(row.cells[2]->GetLeft().Value(), 300.0f) << c.start << "-" << c.end << " row " << r;
    }
  }
}

TEST(ComposeGrid, GroupOfOneRowIsLeftAlone) {
  CGRDXGridComposer composer;
  composer.sheet = CGRDXSheetPtr(new CGRDXSheet);
  // The second row's text crosses the first's gap: two groups of one.
  composer.sheet->rows = {TextRow({{10, 30}, {50, 80}}), TextRow({{25, 60}})};
  composer.AlignCellEdges();
  EXPECT_EQ(OwnEdges(*composer.sheet->rows[0]), (std::vector<std::pair<float, float>>{{10, 30}, {50, 80}}));
  EXPECT_FALSE(composer.sheet->rows[0]->cells[0]->HasOwnLeft());
  EXPECT_FALSE(composer.sheet->rows[1]->cells[0]->HasOwnRight());
}

TEST(ComposeGrid, ARowThatBreaksAGroupStartsTheNextWithItsOwnEdges) {
  CGRDXGridComposer composer;
  composer.sheet = CGRDXSheetPtr(new CGRDXSheet);
  // The third row crosses the first group's gap; the fourth joins it, and
  // the pair's common text edge spans both rows' texts.
  composer.sheet->rows = {TextRow({{10, 30}, {50, 80}}), TextRow({{12, 28}, {55, 90}}), TextRow({{25, 60}}),
                          TextRow({{30, 70}})};
  composer.AlignCellEdges();
  const std::vector<std::pair<float, float>> first{{10, 50}, {50, 90}};
  const std::vector<std::pair<float, float>> second{{25, 70}};
  EXPECT_EQ(OwnEdges(*composer.sheet->rows[0]), first);
  EXPECT_EQ(OwnEdges(*composer.sheet->rows[1]), first);
  EXPECT_EQ(OwnEdges(*composer.sheet->rows[2]), second);
  EXPECT_EQ(OwnEdges(*composer.sheet->rows[3]), second);
}

TEST(ComposeGrid, VerticalTextCellsLieOneAfterTheOther) {
  CGRDXSheetRow row;
  for (const auto& [left, right] : {std::pair{0.0f, 20.0f}, std::pair{100.0f, 130.0f}, std::pair{200.0f, 210.0f}}) {
    CTextRunPtr run = texttest::MakeRun(u"v", 100, 300, 10, 10, true);
    CGRDXSheetCellPtr cell(new CGRDXSheetCell);
    cell->SetText(left, right, CTextLinePtr(new CGRDXTextLine(run)));
    row.cells.push_back(cell);
  }
  CGRDXGridComposer::LayOutVerticalText(row);
  EXPECT_EQ(OwnEdges(row), (std::vector<std::pair<float, float>>{{0, 20}, {20, 50}, {50, 60}}));
}

TEST(ComposeGrid, OpenEdgesAreAddedOnceAndOnlyWhenFound) {
  // No rows: neither 9999 nor 0 becomes a boundary.
  CGRDXGridComposer none;
  none.sheet = CGRDXSheetPtr(new CGRDXSheet);
  CColumnBoundaryMap map;
  none.BuildRowCells(map);
  EXPECT_TRUE(map.Empty());

  // Unruled rows starting at 52, 50 and 51: only the smallest left edge.
  CGRDXGridComposer composer;
  composer.blocks = Blocks({TextRun("aa", 52, 100), TextRun("bbbb", 150, 100), TextRun("cc", 50, 120),
                            TextRun("dddd", 150, 120), TextRun("ee", 51, 140), TextRun("ffff", 150, 140)});
  ASSERT_EQ(composer.blocks.size(), 3u);
  composer.MarkBlockRules(composer.blocks);
  composer.sheet = CGRDXSheetPtr(new CGRDXSheet);
  composer.sheet->SetRows(composer.BuildRowBands(), false, CGRDXHeaderDef());
  composer.BuildRowCells(map);
  EXPECT_EQ(Keys(map), (std::vector<float>{50.0f, 150.0f, 170.0f}));
}

}  // namespace
