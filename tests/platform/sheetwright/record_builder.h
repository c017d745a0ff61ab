// Builds writer records by hand, the way a converter fills them.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "sheetwright/writer_records.h"

namespace sheetwright_test {

// SetFieldText answers false when it cannot store the text; throwing here lets a test fill a
// record without checking each call.
inline void SetText(IXWCpp::CXWField& field, std::u16string_view text) {
  if (!IXWCpp::SetFieldText(field, text.data(), text.size())) throw std::bad_alloc();
}

inline IXWCpp::CXWColor Rgb(float r, float g, float b) { return IXWCpp::CXWColor{r, g, b}; }

inline IXWCpp::CXWCellText* NewText(std::u16string_view value) {
  auto* text = new IXWCpp::CXWCellText();
  SetText(text->value, value);
  return text;
}

// Gives a field its slot array in one go and throws instead of answering null. The caller fills
// the slots; one may stay null, which the freeing of a sheet skips.
template <typename Record>
Record** Slots(IXWCpp::CXWField& field, std::size_t count) {
  Record** slots = IXWCpp::AllocateSlots<Record>(field, count);
  if (slots == nullptr) throw std::bad_alloc();
  return slots;
}

template <typename Record>
void Append(IXWCpp::CXWField& field, Record* record) {
  if (!IXWCpp::AppendSlot<Record>(field, record)) throw std::bad_alloc();
}

inline IXWCpp::CXWCell* NewCell(int row, int column) {
  auto* cell = new IXWCpp::CXWCell();
  cell->firstRow = row;
  cell->firstColumn = column;
  return cell;
}

inline IXWCpp::CXWCell* NewTextCell(int row, int column, std::u16string_view value) {
  auto* cell = NewCell(row, column);
  // Without this the cell keeps XW_CONTENT_EMPTY, the kind a new record starts with, although it
  // holds a text.
  cell->content = IXWCpp::XW_CONTENT_TEXT;
  Append(cell->texts, NewText(value));
  return cell;
}

// Adds a row of the given height holding the cells.
inline IXWCpp::CXWRow* AddRow(IXWCpp::CXWSheet& sheet, double height) {
  auto* row = new IXWCpp::CXWRow();
  row->height = height;
  Append(sheet.rows, row);
  return row;
}

inline void AddColumn(IXWCpp::CXWSheet& sheet, double width) {
  auto* column = new IXWCpp::CXWColumn();
  column->width = width;
  Append(sheet.columns, column);
}

// Frees the sheet when the test ends, whatever happens.
class SheetGuard {
 public:
  explicit SheetGuard(IXWCpp::CXWSheet& sheet) : sheet_(sheet) {}
  ~SheetGuard() { IXWCpp::FreeWriterSheet(sheet_); }
  SheetGuard(const SheetGuard&) = delete;
  SheetGuard& operator=(const SheetGuard&) = delete;

 private:
  // A reference, not a copy: the sheet must outlive the guard, so declare it first. It suits
  // sheets handed to writeExcelSheetRows, which leaves the records with the caller.
  IXWCpp::CXWSheet& sheet_;
};

}  // namespace sheetwright_test
