#include "sheetwright/writer_records.h"

#include <cstring>
#include <limits>
#include <new>

namespace IXWCpp {

void* CWideTextPool::Allocate(std::size_t n, bool exact, std::size_t unitBytes) {
  if (unitBytes == 0) return nullptr;
  const std::size_t maxUnits = std::numeric_limits<std::size_t>::max() / unitBytes;
  const std::size_t freeUnits = static_cast<std::size_t>(limit - end) / unitBytes;
  if (begin != nullptr && n <= freeUnits) {
    end += n * unitBytes;
    return begin;
  }
  const std::size_t usedBytes = UsedBytes();
  const std::size_t oldUnits = CapacityBytes() / unitBytes;
  const std::size_t growth = (exact || n > 100) ? n : 100;
  if (growth > maxUnits - oldUnits) return nullptr;
  const std::size_t newUnits = oldUnits + growth;
  // A block of zero units still gets an address so that value stays non-null.
  const std::size_t newBytes = newUnits == 0 ? unitBytes : newUnits * unitBytes;
  // From operator new: a sheet holds thousands of these small blocks, and
  // the host's allocator serves small blocks faster than malloc.
  auto* block = static_cast<unsigned char*>(::operator new(newBytes, std::nothrow));
  if (block == nullptr) return nullptr;
  if (usedBytes > 0) std::memcpy(block, begin, usedBytes);
  ::operator delete(begin);
  begin = block;
  end = block + usedBytes + n * unitBytes;
  limit = block + newUnits * unitBytes;
  return begin;
}

void CWideTextPool::Free() {
  ::operator delete(begin);
  begin = end = limit = nullptr;
}

void ZeroFourWords(CXWField& field) {
  field.pool.begin = field.pool.end = field.pool.limit = nullptr;
  field.value = nullptr;
}

void CopyWideString(char16_t* destination, std::size_t n, const char16_t* source) {
  for (std::size_t i = 0; i < n; ++i) {
    destination[i] = source[i];
    if (source[i] == u'\0') return;
  }
}

bool SetFieldText(CXWField& field, const char16_t* text, std::size_t length) {
  if (length == std::numeric_limits<std::size_t>::max()) return false;
  // Exact: a field is filled once and never grows, and a sheet has a few
  // such strings per cell, so the usual 100-unit reserve would only spread
  // the records over more memory.
  char16_t* block = field.pool.Allocate<char16_t>(length + 1, true);
  if (block == nullptr) return false;
  if (length > 0) std::memcpy(block, text, length * sizeof(char16_t));
  block[length] = u'\0';
  field.value = block;
  return true;
}

namespace {

void FreeField(CXWField& field) {
  field.pool.Free();
  field.value = nullptr;
}

// Deletes every record an array field points to, then the array.
template <typename Record, typename Release>
void FreeRecordArray(CXWField& field, Release release) {
  Record** slots = field.Slots<Record>();
  if (slots != nullptr) {
    const std::size_t count = field.SlotCount<Record>();
    for (std::size_t i = 0; i < count; ++i) {
      if (slots[i] == nullptr) continue;
      release(*slots[i]);
      delete slots[i];
      slots[i] = nullptr;
    }
  }
  FreeField(field);
}

}  // namespace

void FreeWriterFont(CXWFont& font) { FreeField(font.name); }

void FreeWriterCellText(CXWCellText& text) {
  FreeField(text.value);
  FreeField(text.secondText);
  FreeWriterFont(text.font);
}

void FreeWriterCell(CXWCell& cell) {
  FreeRecordArray<CXWCellText>(cell.texts, FreeWriterCellText);
  FreeWriterFont(cell.font);
}

void FreeWriterRow(CXWRow& row) { FreeRecordArray<CXWCell>(row.cells, FreeWriterCell); }

void FreeWriterDrawing(CXWDrawing& drawing) {
  FreeField(drawing.fileName);
  FreeRecordArray<CXWCellText>(drawing.textBox.texts, FreeWriterCellText);
}

void FreeWriterDocProperty(CXWDocProperty& property) {
  FreeField(property.title);
  FreeField(property.subject);
  FreeField(property.author);
  FreeField(property.unused);
  FreeField(property.keywords);
}

void FreeWriterSheet(CXWSheet& sheet) {
  FreeField(sheet.name);
  if (sheet.store.Empty()) {
    FreeRecordArray<CXWRow>(sheet.rows, FreeWriterRow);
  } else {
    ZeroFourWords(sheet.rows);
    sheet.store.Release();
  }
  FreeRecordArray<CXWColumn>(sheet.columns, [](CXWColumn&) {});
  FreeRecordArray<CXWDrawing>(sheet.drawings, FreeWriterDrawing);
  FreeField(sheet.pageHeader);
  FreeField(sheet.pageFooter);
  sheet.pageBreaks.clear();
}

}  // namespace IXWCpp
