/*
 * Checks the memory rules of the writer's records: how a CWideTextPool reserves and grows, how a
 * CXWField puts a text or an array of slots in its pool, and how FreeWriterSheet takes a whole
 * tree of records down. The early tests work on bare pools and fields and release them by hand.
 * The last builds a sheet with the builder's helpers and leaves the release to one call.
 */
#include "sheetwright/writer_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "record_builder.h"

using namespace IXWCpp;
using namespace sheetwright_test;

namespace {

struct AllocateCase {
  std::size_t units;
  bool exact;
  std::size_t reservedUnits;
};

// Unless exact is asked, an empty pool reserves at least 100 units: 3 becomes 100, 150 stays 150.
// Used bytes count just the units asked for.
TEST(WriterRecords, AllocateOnEmptyPoolFollowsGrowthRule) {
  const AllocateCase cases[] = {{3, false, 100}, {150, false, 150}, {3, true, 3}, {100, false, 100}};
  for (const auto& c : cases) {
    CWideTextPool pool;
    char16_t* block = pool.Allocate<char16_t>(c.units, c.exact);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(pool.CapacityBytes(), c.reservedUnits * sizeof(char16_t)) << c.units;
    EXPECT_EQ(pool.UsedBytes(), c.units * sizeof(char16_t));
    pool.Free();
  }
}

TEST(WriterRecords, AllocateGrowsKeepingUsedUnits) {
  CWideTextPool pool;
  char16_t* first = pool.Allocate<char16_t>(3, false);
  ASSERT_NE(first, nullptr);
  first[0] = u'a';
  first[1] = u'b';
  first[2] = u'c';
  // Fits in the free part: same block, end moves.
  EXPECT_EQ(pool.Allocate<char16_t>(97, false), first);
  EXPECT_EQ(pool.UsedBytes(), 100 * sizeof(char16_t));
  // Full: grows by 100 units and keeps what was there.
  char16_t* grown = pool.Allocate<char16_t>(1, false);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(pool.CapacityBytes(), 200 * sizeof(char16_t));
  EXPECT_EQ(pool.UsedBytes(), 101 * sizeof(char16_t));
  // Read through grown, since first may point at a block the growth gave up.
  EXPECT_EQ(grown[0], u'a');
  EXPECT_EQ(grown[2], u'c');
  pool.Free();
  EXPECT_EQ(pool.begin, nullptr);
}

TEST(WriterRecords, SetFieldTextReservesTheTextAndItsTerminatorOnly) {
  for (const std::u16string& text : {std::u16string(), std::u16string(u"Arial"), std::u16string(150, u'x')}) {
    CXWField field;
    ASSERT_TRUE(SetFieldText(field, text.data(), text.size()));
    EXPECT_EQ(std::u16string(field.Text()), text);
    EXPECT_EQ(field.pool.CapacityBytes(), (text.size() + 1) * sizeof(char16_t));
    field.pool.Free();
  }
}

TEST(WriterRecords, AllocateRefusesOverflow) {
  CWideTextPool pool;
  // Half of size_t's range times 8 bytes does not fit in size_t. The product would wrap, so the
  // call must answer null and leave the pool untouched.
  EXPECT_EQ(pool.Allocate(static_cast<std::size_t>(-1) / 2, true, 8), nullptr);
  EXPECT_EQ(pool.begin, nullptr);
}

TEST(WriterRecords, CopyWideStringStopsAfterNUnitsOrTerminator) {
  char16_t out[8];
  std::fill(std::begin(out), std::end(out), u'#');
  CopyWideString(out, 4, u"abcdef");
  // Running out of count writes no terminator: the '#' after "abcd" is untouched, so a caller
  // filling a buffer to its end has to add the 0 itself.
  EXPECT_EQ(std::u16string(out, 6), u"abcd##");

  std::fill(std::begin(out), std::end(out), u'#');
  CopyWideString(out, 8, u"ab");
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"ab\0#", 4));
}

TEST(WriterRecords, NewRecordsStartZeroExceptTextBoxSpacing) {
  CXWDrawing drawing{};
  EXPECT_EQ(drawing.kind, 0);
  EXPECT_EQ(drawing.textBox.texts.value, nullptr);
  EXPECT_EQ(drawing.textBox.lineSpacing, 10.0);
  EXPECT_EQ(drawing.textBox.spacingMode, 1);
  EXPECT_EQ(drawing.textBox.layout[0], 0);

  CXWSheet sheet{};
  EXPECT_EQ(sheet.paperSize, XW_PAPER_A4);

  CXWField field;
  SetText(field, u"x");
  field.pool.Free();
  // Free must come first: zeroing clears the pool pointers along with value, and a block still
  // held then could no longer be released.
  ZeroFourWords(field);
  EXPECT_EQ(field.pool.begin, nullptr);
  EXPECT_EQ(field.pool.end, nullptr);
  EXPECT_EQ(field.pool.limit, nullptr);
  EXPECT_EQ(field.value, nullptr);
}

// A fully populated sheet, freed in one call: ASan's leak check at exit
// reports anything left behind.
TEST(WriterRecords, FreeWriterSheetReleasesTheWholeTree) {
  CXWSheet sheet{};
  SetText(sheet.name, u"Sheet");
  SetText(sheet.pageHeader, u"&LTitle");
  SetText(sheet.pageFooter, u"&P");
  sheet.pageBreaks = {3, 7};
  AddColumn(sheet, 40.0);
  AddColumn(sheet, 60.0);
  Slots<CXWRow>(sheet.rows, 3);  // null slots are skipped
  IXWCpp::CXWRow* row = new CXWRow();
  // Just the middle of three slots is filled, so the free has to pass a null both before and after
  // a real row.
  sheet.rows.Slots<CXWRow>()[1] = row;
  CXWCell* cell = NewTextCell(1, 0, u"run one");
  Append(cell->texts, NewText(u"run two"));
  SetText(cell->texts.Slots<CXWCellText>()[1]->font.name, u"Arial");
  SetText(cell->texts.Slots<CXWCellText>()[1]->secondText, u"@");
  SetText(cell->font.name, u"Arial");
  Append(row->cells, cell);
  Append<CXWCell>(row->cells, nullptr);

  auto* box = new CXWDrawing();
  box->kind = XW_DRAWING_TEXT_BOX;
  for (int i = 0; i < 3; ++i) Append(box->textBox.texts, NewText(u"line"));
  Append(sheet.drawings, box);
  auto* picture = new CXWDrawing();
  SetText(picture->fileName, u"/tmp/none.emf");
  Append(sheet.drawings, picture);

  FreeWriterSheet(sheet);
  EXPECT_EQ(sheet.rows.value, nullptr);
  EXPECT_EQ(sheet.drawings.value, nullptr);
  EXPECT_TRUE(sheet.pageBreaks.empty());
  FreeWriterSheet(sheet);  // an emptied record frees again harmlessly
}

}  // namespace
