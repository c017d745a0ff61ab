// A ruled table of five rows and four columns, its text delivered the way
// pages deliver it: some rows cell by cell, some as one item whose wide
// spaces reach over the rulings.
#include <gtest/gtest.h>

#include <list>

#include "3_analysis/CGRDXTextCollector.h"
#include "2_gate/CGRDXFont.h"
#include "sheetwright/writer_records.h"
#include "text_test_util.h"

namespace {

using namespace texttest;

// The x of the five rulings, which bound four columns; cell text starts 10 to the right of its
// column's left ruling.
constexpr float kColumns[] = {50, 150, 250, 350, 450};
constexpr float kSize = 10.0f;
constexpr float kCharWidth = 6.0f;

// One item holding the cells of a row, each cell's text at its own start,
// the space between two cells reaching to the next cell's start.
std::unique_ptr<TextItem> RowItem(const std::vector<std::u16string>& cells, float baseline) {
  // Ends count from the item's origin, not from the page edge. For the Apples row the origin is
  // 60: "Apples" ends at 36, its space at 150 + 10 - 60 = 100, and "1,234.50" runs on to 148. That
  // single space covers 96 to 160 on the page, across the ruling at 150.
  std::u16string text;
  std::vector<float> ends;
  const float origin = kColumns[0] + 10;
  for (size_t c = 0; c < cells.size(); ++c) {
    const float start = kColumns[c] + 10 - origin;
    for (size_t i = 0; i < cells[c].size(); ++i) {
      text += cells[c][i];
      ends.push_back(start + kCharWidth * static_cast<float>(i + 1));
    }
    if (c + 1 < cells.size()) {
      text += u' ';
      ends.push_back(kColumns[c + 1] + 10 - origin);
    }
  }
  auto item = std::make_unique<TextItem>(text, origin, baseline, kSize, kCharWidth);
  item->ends = ends;
  // The constructor assumed equal widths, so both its ends and its advance are replaced. Sync must
  // follow, since the record still points at the old buffer and holds its count.
  item->record.item.advance = ends.back();
  item->Sync();
  return item;
}

TEST(TextTable, FiveRowsOfFourRuledCells) {
  std::list<std::unique_ptr<TextItem>> items;
  auto cellItems = [&](const std::vector<std::u16string>& cells, float baseline) {
    for (size_t c = 0; c < cells.size(); ++c)
      items.push_back(std::make_unique<TextItem>(cells[c], kColumns[c] + 10, baseline, kSize, kCharWidth));
  };
  cellItems({u"Item", u"Q1", u"Q2", u"Total"}, 100);
  items.push_back(RowItem({u"Apples", u"1,234.50", u"20", u"1,254.50"}, 150));
  cellItems({u"Pears", u"7", u"(1,234)", u"-1,227"}, 200);
  // A glyph-end count shorter than the text.
  TextItem& pears = **std::next(items.begin(), 5);
  // Entry 5 is "Pears", after four header cells and the one Apples item. Its advance stays 30, so
  // loading can spread the five characters over it, 6 each. The cut has to be made before the
  // items are loaded below.
  pears.ends.resize(2);
  pears.Sync();
  items.push_back(RowItem({u"Plums", u"3", u"4", u"7"}, 250));
  cellItems({u"Sum", u"1,241.50", u"27", u"1,268.50"}, 300);

  CGRDXTextCollector collector;
  for (auto& item : items) collector.AddRun(item->Load());
  collector.FlushRuns();
  std::vector<CTextBlockList> vertical;
  CTextBlockList blocks = collector.BuildTextBlocks(false, vertical);
  ASSERT_EQ(blocks.size(), 5u);

  CRulingList rulings;
  // The rulings reach from 80 to 310, past the baselines 100 to 300 of all rows. Numbered from 1,
  // they put cell c, counted from 0, between rulings c + 1 and c + 2.
  for (int k = 0; k < 5; ++k) rulings.push_back(Ruling(kColumns[k], 80, 310, k + 1));

  const std::vector<std::vector<std::string>> expected = {
      {"Item", "Q1", "Q2", "Total"},
      {"Apples", "1,234.50", "20", "1,254.50"},
      {"Pears", "7", "(1,234)", "-1,227"},
      {"Plums", "3", "4", "7"},
      {"Sum", "1,241.50", "27", "1,268.50"},
  };
  for (size_t b = 0; b < blocks.size(); ++b) {
    CGRDXTextBlock& block = *blocks[b];
    EXPECT_FLOAT_EQ(block.GetY(), 100.0f + 50.0f * static_cast<float>(b));
    block.BuildLines(rulings, false);
    // With the rulings given, each line of a block is one cell. The count is asserted because the
    // loop below indexes four lines.
    ASSERT_EQ(block.Lines().size(), 4u) << "row " << b;
    for (size_t c = 0; c < 4; ++c) {
      const CGRDXTextLine& line = *block.Lines()[c];
      EXPECT_EQ(Narrow(line.GetText()), expected[b][c]) << "row " << b << " cell " << c;
      EXPECT_EQ(line.LeftRule(), static_cast<int>(c) + 1) << "row " << b << " cell " << c;
      EXPECT_EQ(line.RightRule(), static_cast<int>(c) + 2) << "row " << b << " cell " << c;
    }
  }

  CGRDXTextLine& amount = *blocks[1]->Lines()[1];
  ASSERT_EQ(amount.DetectKind(), 2);
  CGRDXFont fonts;
  fonts.LoadUserFonts(0, nullptr);
  IXWCpp::CXWCell cell;
  ASSERT_EQ(amount.FillCellTexts(cell.texts, fonts), 1);
  const IXWCpp::CXWCellText& text = *cell.texts.Slots<IXWCpp::CXWCellText>()[0];
  // The cell holds a number, not its text: 1234.5 drops the comma and the last zero, and the
  // format "#,##0.00" brings both back on display.
  EXPECT_EQ(text.realFlag, 1);
  EXPECT_DOUBLE_EQ(text.realValue, 1234.5);
  EXPECT_EQ(Narrow(text.value.Text()), "#,##0.00");
  // Comes last because text refers into the cell's own slots.
  IXWCpp::FreeWriterCell(cell);

  EXPECT_EQ(blocks[2]->Lines()[2]->DetectKind(), 2);  // (1,234)
  EXPECT_EQ(blocks[0]->Lines()[0]->DetectKind(), 1);
}

}  // namespace
