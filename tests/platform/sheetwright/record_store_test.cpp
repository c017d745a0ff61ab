#include "sheetwright/record_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sheetwright/writer_records.h"

using namespace IXWCpp;

namespace {

// Enough cells for several blocks: what was placed first must stay where
// it is, intact, while later blocks are added.
TEST(WriterRecordStore, PlacedRecordsStartNewAndStayPut) {
  CXWRecordStore store;
  EXPECT_TRUE(store.Empty());
  std::vector<CXWCell*> cells;
  for (int i = 0; i < 2000; ++i) {
    CXWCell* cell = store.New<CXWCell>();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->texts.value, nullptr);
    EXPECT_EQ(cell->content, XW_CONTENT_EMPTY);
    EXPECT_EQ(cell->lines[XW_LINE_COUNT - 1].present, 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cell) % alignof(CXWCell), 0u);
    cell->firstRow = i;
    cell->fillColor.red = static_cast<float>(i);
    cells.push_back(cell);
  }
  for (int i = 0; i < 2000; ++i) {
    EXPECT_EQ(cells[i]->firstRow, i);
    EXPECT_EQ(cells[i]->fillColor.red, static_cast<float>(i));
  }
  EXPECT_FALSE(store.Empty());
  store.Release();
  EXPECT_TRUE(store.Empty());
}

// A placed field spans exactly its units, as a field's own block does, so
// the writer reads it the same way; a repeated text is one copy.
TEST(WriterRecordStore, TextsSpanTheirUnitsAndRepeatedTextsAreOneCopy) {
  CXWRecordStore store;
  const std::u16string big(20000, u'x');  // more than a block's share
  for (const std::u16string& text : {std::u16string(), std::u16string(u"Arial"), big}) {
    CXWField field;
    ASSERT_TRUE(store.SetText(field, text.data(), text.size()));
    EXPECT_EQ(std::u16string(field.Text()), text);
    EXPECT_EQ(field.value, field.pool.begin);
    EXPECT_EQ(field.pool.UsedBytes(), (text.size() + 1) * sizeof(char16_t));
    EXPECT_EQ(field.pool.CapacityBytes(), field.pool.UsedBytes());
  }
  CXWField arial, times, again, bigOne, bigTwo;
  ASSERT_TRUE(store.SetSharedText(arial, u"Arial", 5));
  ASSERT_TRUE(store.SetSharedText(times, u"Times", 5));
  ASSERT_TRUE(store.SetSharedText(again, u"Arial", 5));
  EXPECT_EQ(again.value, arial.value);
  EXPECT_EQ(again.pool.end, arial.pool.end);
  EXPECT_NE(times.value, arial.value);
  EXPECT_EQ(std::u16string(times.Text()), u"Times");
  ASSERT_TRUE(store.SetSharedText(bigOne, big.data(), big.size()));
  ASSERT_TRUE(store.SetSharedText(bigTwo, big.data(), big.size()));
  EXPECT_EQ(bigTwo.value, bigOne.value);
  // The copy serves later fields only while the store lives.
  store.Release();
  CXWField fresh;
  ASSERT_TRUE(store.SetSharedText(fresh, u"Arial", 5));
  EXPECT_EQ(std::u16string(fresh.Text()), u"Arial");
}

TEST(WriterRecordStore, SlotsAreNullFilledArraysOfTheirCount) {
  CXWRecordStore store;
  for (std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{5000}}) {
    CXWField field;
    CXWCell** slots = store.Slots<CXWCell>(field, count);
    ASSERT_NE(slots, nullptr);
    EXPECT_EQ(field.Slots<CXWCell>(), slots);
    EXPECT_EQ(field.SlotCount<CXWCell>(), count);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(slots[i], nullptr);
  }
}

// A sheet whose rows were placed in its store frees them with it; the
// leak check at exit sees anything left behind.
// Stores drawing from one reserve, one after another, as a page's row
// batches do: a record placed in a block an earlier store used starts new,
// and blocks of one big request are freed, not kept (the sanitizer checks
// that nothing is lost or freed twice).
TEST(WriterRecordStore, StoresTakingBlocksFromAReserveStartEveryRecordNew) {
  CXWBlockReserve reserve;
  for (int round = 0; round < 3; ++round) {
    CXWRecordStore store;
    store.DrawFrom(&reserve);
    for (int i = 0; i < 2000; ++i) {
      CXWCell* cell = store.New<CXWCell>();
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->firstRow, 0);
      EXPECT_EQ(cell->fillColor.red, 0.0f);
      cell->firstRow = i + 1;
      cell->fillColor.red = 1.0f;
      CXWField slots{};
      CXWCellText** texts = store.Slots<CXWCellText>(slots, 3);
      ASSERT_NE(texts, nullptr);
      EXPECT_EQ(texts[2], nullptr);
      texts[2] = reinterpret_cast<CXWCellText*>(cell);
    }
    CXWField big{};
    const std::u16string text(40000, u'x');
    ASSERT_TRUE(store.SetText(big, text.c_str(), text.size()));
    EXPECT_EQ(std::u16string(big.Text()), text);
    store.Release();
    EXPECT_TRUE(store.Empty());
  }
}

TEST(WriterRecordStore, ASheetReleasesItsPlacedRowsInOneStep) {
  CXWSheet sheet{};
  ASSERT_TRUE(SetFieldText(sheet.name, u"Sheet", 5));
  CXWRow** rows = sheet.store.Slots<CXWRow>(sheet.rows, 2);
  ASSERT_NE(rows, nullptr);
  rows[0] = sheet.store.New<CXWRow>();
  CXWCell** cells = sheet.store.Slots<CXWCell>(rows[0]->cells, 1);
  cells[0] = sheet.store.New<CXWCell>();
  CXWCellText** texts = sheet.store.Slots<CXWCellText>(cells[0]->texts, 1);
  texts[0] = sheet.store.New<CXWCellText>();
  ASSERT_TRUE(sheet.store.SetText(texts[0]->value, u"text", 4));
  ASSERT_TRUE(sheet.store.SetSharedText(texts[0]->font.name, u"Arial", 5));
  ASSERT_TRUE(sheet.store.SetSharedText(cells[0]->font.name, u"Arial", 5));
  FreeWriterSheet(sheet);
  EXPECT_EQ(sheet.rows.value, nullptr);
  EXPECT_EQ(sheet.name.value, nullptr);
  EXPECT_TRUE(sheet.store.Empty());
}

}  // namespace
