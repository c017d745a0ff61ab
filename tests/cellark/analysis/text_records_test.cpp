/*
 * Checks how analysed text turns into the records handed to the writer: cell texts, fonts, cells
 * and drawings with text boxes. Runs are built by hand, gathered into a line or a block, finished,
 * and only then asked to fill a record, whose fields are compared with expected values. The
 * fixture holds the font table that the fill calls share and frees the cell texts made through its
 * helper. Records a test makes for itself are freed in that test.
 */
#include <gtest/gtest.h>

#include <list>

#include <cellark/GRDXTypes.h>

#include "3_analysis/CGRDXTextBlock.h"
#include "2_gate/CGRDXFont.h"
#include "sheetwright/writer_records.h"
#include "text_test_util.h"

namespace {

using namespace texttest;
using IXWCpp::CXWCellText;

// A field without text reads as an empty string, so comparing with u"" cannot tell a null text
// from an empty one.
std::u16string FieldText(const IXWCpp::CXWField& f) { return f.Text() ? std::u16string(f.Text()) : u""; }

class TextRecords : public ::testing::Test {
 protected:
  TextRecords() { fonts.LoadUserFonts(0, nullptr); }
  ~TextRecords() override {
    // Runs even when an ASSERT ends a test early, so tests must not free what Cell() returned.
    for (auto& t : texts) IXWCpp::FreeWriterCellText(t);
  }
  // A one-run line of the text, its kind detected, written as a cell text.
  CXWCellText& Cell(const std::u16string& text) {
    // Start 0, baseline 100, size 10 and 5 per character. The kind is detected on the finished
    // line, and the run needs it to choose between number and text.
    CGRDXTextLine line(MakeRun(text, 0, 100, 10, 5));
    line.Finish();
    texts.emplace_back();
    line.Runs()[0]->FillCellText(texts.back(), line.DetectKind(), fonts);
    return texts.back();
  }
  CGRDXFont fonts;
  // A list keeps its elements in place as it grows. TextCells holds several references from Cell()
  // at once, and a vector could move the records under them.
  std::list<CXWCellText> texts;
};

// For a number, the value field holds the display format and the number itself lies in realValue
// or intValue. Parentheses negate and a percent sign divides by 100: "(1250%)" gives -12.5, a
// real, while "(1200%)" gives -12, an integer. Being whole is not enough for an integer: 536870913
// (2^29 + 1) would fit an int but is expected as a real.
TEST_F(TextRecords, NumbersAndTheirSigns) {
  struct {
    const char16_t* text;
    int real;
    double value;
    const char* format;
  } cases[] = {
      {u"1,234.50", 1, 1234.5, "#,##0.00"},
      {u"-42", 0, -42, "0"},
      {u"(1,234)", 0, -1234, "#,##0_);(#,##0)"},
      {u"(1250%)", 1, -12.5, "0%_);(0%)"},  // the half is kept
      {u"(1200%)", 0, -12, "0%_);(0%)"},
      {u"536870913", 1, 536870913.0, "0"},
      {u"(123456789012300%)", 1, -1234567890123.0, "0%_);(0%)"},  // beyond 32 bits
      // A sign of its own: "+" keeps the value positive, U+2212 makes it
      // negative as "-" does.
      {u"+1.8", 1, 1.8, "+0.0;-0.0"},
      {u"\u22121.3", 1, -1.3, "0.0;\\?0.0"},
      {u"12.5%", 1, 0.125, "#,##0.0%"},
      {u"(4,952.71)", 1, -4952.71, "#,##0.00_);(#,##0.00)"},
      {u"$12", 0, 12, "\\$###0;\\$###0"},
  };
  for (const auto& c : cases) {
    CXWCellText& t = Cell(c.text);
    EXPECT_EQ(Narrow(FieldText(t.value)), c.format) << Narrow(c.text);
    EXPECT_EQ(t.realFlag, c.real) << Narrow(c.text);
    // Only the field that realFlag selects is compared.
    if (c.real) {
      EXPECT_DOUBLE_EQ(t.realValue, c.value) << Narrow(c.text);
    } else {
      EXPECT_EQ(t.intValue, static_cast<int>(c.value)) << Narrow(c.text);
    }
  }
}

TEST_F(TextRecords, TextCells) {
  // Unlike "(1,234)" above, this has no thousands separator and stays text. For a text cell the
  // value field holds the text itself and the format "@" moves to secondText.
  CXWCellText& code = Cell(u"(123)");
  EXPECT_EQ(Narrow(FieldText(code.value)), "(123)");
  EXPECT_EQ(Narrow(FieldText(code.secondText)), "@");
  // No currency format shows a percent sign: 12.5 would show as $13.
  CXWCellText& percent = Cell(u"$1250%");
  EXPECT_EQ(Narrow(FieldText(percent.value)), "$1250%");
  EXPECT_EQ(percent.realFlag, 0);
  // As a number this would lose its leading zeros.
  CXWCellText& word = Cell(u"007");
  EXPECT_EQ(Narrow(FieldText(word.value)), "007");
  EXPECT_EQ(word.realFlag, 0);
  // A line of one emptied run is no number: it stays an empty text.
  CXWCellText& empty = Cell(u"");
  EXPECT_EQ(FieldText(empty.value), u"");
  EXPECT_EQ(empty.intValue, 0);
}

TEST_F(TextRecords, FontFromTheStyle) {
  struct {
    // Bits 1 and 2 give bold and italic, and 3 gives both. The value 5 also contains bit 1 yet
    // must give neither, so testing that bit alone would fail here.
    uint8_t bits;
    uint8_t bold, italic;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {5, 0, 0}};
  for (const auto& c : cases) {
    CTextRunPtr run = MakeRun(u"x", 0, 100, 10.5f, 5);
    run->Style()->styleBits = c.bits;
    run->Style()->fillColor.red = 1.0f;
    IXWCpp::CXWFont font;
    run->FillWriterFont(font, fonts);
    EXPECT_EQ(font.bold, c.bold) << int(c.bits);
    EXPECT_EQ(font.italic, c.italic) << int(c.bits);
    EXPECT_EQ(Narrow(FieldText(font.name)), "Arial");  // output font 1
    EXPECT_DOUBLE_EQ(font.size, 10.5);
    EXPECT_FLOAT_EQ(font.color.red, 1.0f);
    IXWCpp::FreeWriterFont(font);
  }
  CTextRunPtr own = MakeRun(u"x", 0, 100, 0.005f, 5);
  // With index -1 the name comes from the style's own displayFontName instead of an output font.
  // The tiny size 0.005 must come out as exactly 0.
  own->Style()->fontIndex = -1;
  own->Style()->displayFontName = u"Own Face";
  IXWCpp::CXWFont font;
  own->FillWriterFont(font, fonts);
  EXPECT_EQ(Narrow(FieldText(font.name)), "Own Face");
  EXPECT_DOUBLE_EQ(font.size, 0.0);
  IXWCpp::FreeWriterFont(font);
}

TEST_F(TextRecords, LineCellTexts) {
  // "ab" ends at 10 and "cd" starts at 300. Each run gets a cell text of its own, in line order,
  // and the return value is their count.
  CGRDXTextLine line(MakeRun(u"ab", 0, 100, 10, 5));
  line.AddRun(MakeRun(u"cd", 300, 100, 10, 5), false, {});
  line.Finish();
  ASSERT_EQ(line.DetectKind(), 1);
  IXWCpp::CXWCell cell;
  EXPECT_EQ(line.FillCellTexts(cell.texts, fonts), 2);
  ASSERT_EQ(cell.texts.SlotCount<CXWCellText>(), 2u);
  EXPECT_EQ(Narrow(FieldText(cell.texts.Slots<CXWCellText>()[1]->value)), "cd");
  IXWCpp::FreeWriterCell(cell);

  // A line without runs reports 0 and leaves the slots null, so there is nothing to free for this
  // cell.
  CGRDXTextLine empty;
  IXWCpp::CXWCell none;
  EXPECT_EQ(empty.FillCellTexts(none.texts, fonts), 0);
  EXPECT_EQ(none.texts.value, nullptr);
}

TEST_F(TextRecords, TextBoxOfTurnedTextReadsFromTheBottomUp) {
  // "12" then "Total" climbing the page from y 300, as two items.
  TextItem number(u"12", 100, 300, 10, 5);
  // The matrix turns the text a quarter, so its characters advance towards smaller y: "12" covers
  // 300 to 290 and "Total" 285 to 260, five characters of 5 each. Sorting by y alone would put
  // "Total" first.
  number.record.item.textMatrix = MatrixTD{0, 1, -1, 0, 100, 300};
  TextItem word(u"Total", 100, 285, 10, 5);
  word.record.item.textMatrix = MatrixTD{0, 1, -1, 0, 100, 285};
  CTextBlockPtr block(new CGRDXTextBlock());
  CTextStartMap starts;
  // Both runs go in through the same map, which FinishRuns then needs, and the block is finished
  // before the text box is filled.
  block->TakeRun(number.Load(), starts);
  block->TakeRun(word.Load(), starts);
  block->FinishRuns(starts);
  IXWCpp::CXWDrawing drawing;
  CGRDXTextBlock::FillTextBox({block}, drawing, fonts);
  ASSERT_EQ(drawing.textBox.texts.SlotCount<CXWCellText>(), 2u);
  EXPECT_EQ(Narrow(FieldText(drawing.textBox.texts.Slots<CXWCellText>()[0]->value)), "12");
  EXPECT_EQ(Narrow(FieldText(drawing.textBox.texts.Slots<CXWCellText>()[1]->value)), "Total");
  EXPECT_DOUBLE_EQ(drawing.textBox.top, 260.0);  // the top of "Total"
  IXWCpp::FreeWriterDrawing(drawing);
}

TEST_F(TextRecords, TextBoxOfOneVerticalBlock) {
  CTextBlockPtr block(new CGRDXTextBlock());
  CTextStartMap starts;
  // For a vertical run the start is a y and the baseline an x.
  block->TakeRun(MakeRun(u"ab", 200, 100, 10, 10, true), starts);  // x = 100, y 200..220
  block->TakeRun(MakeRun(u"cd", 230, 100, 10, 10, true), starts);
  block->FinishRuns(starts);
  IXWCpp::CXWDrawing drawing;
  CGRDXTextBlock::FillTextBox({block}, drawing, fonts);
  EXPECT_EQ(drawing.kind, IXWCpp::XW_DRAWING_TEXT_BOX);
  EXPECT_EQ(drawing.textBox.layout[0], 1);
  EXPECT_EQ(drawing.textBox.layout[1], 3);
  // Across, the box reaches 5 (half the size) left of the baseline at 100 and 10 (the full size)
  // right of it. Down, it starts at the first run's 200 and ends 30 past the last run's end at
  // 250.
  EXPECT_DOUBLE_EQ(drawing.textBox.left, 95.0);
  EXPECT_DOUBLE_EQ(drawing.textBox.right, 110.0);
  EXPECT_DOUBLE_EQ(drawing.textBox.top, 200.0);
  EXPECT_DOUBLE_EQ(drawing.textBox.bottom, 250.0 + 30.0);
  // A single block has no second baseline to measure against, so the spacing is 1.2 times the size
  // of 10.
  EXPECT_NEAR(drawing.textBox.lineSpacing, 12.0, 1e-4);
  ASSERT_EQ(drawing.textBox.texts.SlotCount<CXWCellText>(), 2u);
  EXPECT_EQ(Narrow(FieldText(drawing.textBox.texts.Slots<CXWCellText>()[1]->value)), "cd");
  IXWCpp::FreeWriterDrawing(drawing);

  // Two blocks: the spacing is the distance of their baselines.
  CTextBlockPtr second(new CGRDXTextBlock());
  CTextStartMap more;
  second->TakeRun(MakeRun(u"ef", 200, 80, 10, 10, true), more);
  second->FinishRuns(more);
  IXWCpp::CXWDrawing two;
  // The first block is used again after its earlier drawing was freed, so a drawing must not take
  // over anything the block still needs. Baselines 100 and 80 give the spacing 20, and the left
  // edge is now 80 - 5.
  CGRDXTextBlock::FillTextBox({block, second}, two, fonts);
  EXPECT_DOUBLE_EQ(two.textBox.lineSpacing, 20.0);
  EXPECT_DOUBLE_EQ(two.textBox.left, 75.0);
  IXWCpp::FreeWriterDrawing(two);
}

}  // namespace
