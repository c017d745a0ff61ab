// The records a caller fills to hand a worksheet to the spreadsheet writer.
// Every string and list lives in a CXWField: a growable block (CWideTextPool)
// plus a pointer to its value. Records are plain structures on the native
// 64-bit layout; a caller allocates them with new (value-initialised: the
// default member values below are the state of a new record) and releases a
// whole sheet with FreeWriterSheet. A sheet's rows may instead be placed in
// the sheet's record store (see CXWSheet::store).
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <type_traits>

#include "sheetwright/record_store.h"

namespace IXWCpp {

// Growable block of units: 16-bit units for strings, pointer-sized units for
// arrays of record pointers. begin <= end <= limit; [begin, end) is used.
struct CWideTextPool {
  unsigned char* begin = nullptr;
  unsigned char* end = nullptr;
  unsigned char* limit = nullptr;

  // Reserves n units of unitBytes each and answers the pool's begin. When the
  // free part is too small, the block grows by n units when exact (or when n
  // exceeds 100), else by 100 units; the used units move to the new block.
  // Answers nullptr (pool unchanged) on overflow or when memory runs out.
  [[nodiscard]] void* Allocate(std::size_t n, bool exact, std::size_t unitBytes);

  template <typename Unit>
  [[nodiscard]] Unit* Allocate(std::size_t n, bool exact) {
    return static_cast<Unit*>(Allocate(n, exact, sizeof(Unit)));
  }

  // Releases the block; the pool becomes empty.
  void Free();

  std::size_t UsedBytes() const { return static_cast<std::size_t>(end - begin); }
  std::size_t CapacityBytes() const { return static_cast<std::size_t>(limit - begin); }
};

// A string (value points at NUL-terminated UTF-16) or an array of record
// pointers (value points at the first slot). Allocated once per field, so the
// value is the pool's begin.
struct CXWField {
  CWideTextPool pool;
  void* value = nullptr;

  const char16_t* Text() const { return static_cast<const char16_t*>(value); }
  template <typename Record>
  Record** Slots() const { return static_cast<Record**>(value); }
  template <typename Record>
  std::size_t SlotCount() const { return pool.UsedBytes() / sizeof(Record*); }
};

// The zero-fill of a new field (the four words all zero).
void ZeroFourWords(CXWField& field);

// Copies units from source to destination until the terminator has been
// copied or n units have been; no terminator is added after n units.
void CopyWideString(char16_t* destination, std::size_t n, const char16_t* source);

// Allocates a string field of exactly length + 1 units and copies text with
// its terminator. False when memory runs out.
[[nodiscard]] bool SetFieldText(CXWField& field, const char16_t* text, std::size_t length);

// Allocates a null-filled array of count record pointers (exact).
template <typename Record>
[[nodiscard]] Record** AllocateSlots(CXWField& field, std::size_t count) {
  Record** slots = field.pool.Allocate<Record*>(count, true);
  if (slots == nullptr) return nullptr;
  for (std::size_t i = 0; i < count; ++i) slots[i] = nullptr;
  field.value = slots;
  return slots;
}

// Appends one slot holding record to an array field (the block may move).
template <typename Record>
[[nodiscard]] bool AppendSlot(CXWField& field, Record* record) {
  std::size_t used = field.SlotCount<Record>();
  Record** slots = field.pool.Allocate<Record*>(1, false);
  if (slots == nullptr) return false;
  slots[used] = record;
  field.value = slots;
  return true;
}

// Red, green and blue, 0.0 to 1.0.
struct CXWColor {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
};

struct CXWFont {
  CXWField name;  // UTF-16; empty: the writer's default font
  double size = 0.0;  // points; 0: the default size
  CXWColor color;
  std::uint8_t bold = 0;
  std::uint8_t italic = 0;
  std::uint8_t reserved[2] = {0, 0};
};

struct CXWLine {
  double width = 0.0;  // points
  CXWColor color;
  std::int32_t present = 0;
};

struct CXWCellText {
  CXWField value;  // the text, or the number format of a number
  std::int32_t realFlag = 0;
  std::int32_t intValue = 0;
  double realValue = 0.0;
  CXWField secondText;  // "@" marks text that must stay text
  CXWFont font;
};

enum CXWLineSide : int {
  XW_LINE_LEFT = 0,
  XW_LINE_RIGHT = 1,
  XW_LINE_TOP = 2,
  XW_LINE_BOTTOM = 3,
  XW_LINE_DIAGONAL_DOWN = 4,  // upper left to lower right
  XW_LINE_DIAGONAL_UP = 5,    // upper right to lower left
  XW_LINE_COUNT = 6
};

enum CXWContent : int {
  XW_CONTENT_EMPTY = 0,
  XW_CONTENT_TEXT = 1,
  XW_CONTENT_REAL = 2,
  XW_CONTENT_INTEGER = 3
};

struct CXWCell {
  CXWField texts;  // CXWCellText pointers, one per run
  std::int32_t fillFlag = 0;
  CXWColor fillColor;
  CXWLine lines[XW_LINE_COUNT];
  std::int32_t content = XW_CONTENT_EMPTY;
  std::int32_t horizontalAlign = 0;  // 0 general, 1 left, 2 centre, 3 right, 4 justify, 5 distributed
  std::int32_t verticalAlign = 0;    // 0 top, 1 centre, 2 bottom
  std::int32_t thirdAlign = 0;
  std::int32_t firstRow = 0;
  std::int32_t rowSpan = 0;  // last - first
  std::int32_t firstColumn = 0;
  std::int32_t columnSpan = 0;  // last - first
  CXWFont font;
};

struct CXWRow {
  double height = 0.0;  // points
  CXWField cells;       // CXWCell pointers
};

struct CXWColumn {
  double width = 0.0;  // points
};

// The text-box part of a drawing. A new record is zero except the line
// spacing 10.0 and the spacing mode 1.
struct CXWTextBox {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  CXWField texts;  // CXWCellText pointers, one paragraph each
  std::uint8_t reserved1[160] = {};
  std::int32_t layout[3] = {0, 0, 0};  // a text box gets 1, 3, 0
  std::uint8_t reserved2[60] = {};
  double lineSpacing = 10.0;  // points
  std::int32_t spacingMode = 1;
  std::int32_t reserved3 = 0;
};

enum CXWDrawingKind : int { XW_DRAWING_PICTURE = 0, XW_DRAWING_TEXT_BOX = 2 };

struct CXWDrawing {
  std::int32_t kind = XW_DRAWING_PICTURE;
  std::int32_t reserved1 = 0;
  double left = 0.0;  // anchor, points
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  CXWField fileName;  // UTF-16 path of the picture file
  std::int32_t pictureType = 0;  // 0 EMF, else an image
  std::int32_t reserved2 = 0;
  CXWTextBox textBox;
};

struct CXWDocProperty {
  CXWField title;
  CXWField subject;
  CXWField author;
  CXWField unused;
  CXWField keywords;
};

enum CXWPaper : int { XW_PAPER_A5 = 0, XW_PAPER_B5 = 1, XW_PAPER_A4 = 2, XW_PAPER_B4 = 3, XW_PAPER_A3 = 4 };

struct CXWSheet {
  CXWField name;      // UTF-16
  CXWField rows;      // CXWRow pointers
  CXWField columns;   // CXWColumn pointers
  CXWField drawings;  // CXWDrawing pointers
  std::int32_t paperSize = XW_PAPER_A4;
  std::int32_t landscape = 0;
  double leftMargin = 0.0;  // points; 0 or less: the default
  double rightMargin = 0.0;
  double topMargin = 0.0;
  double bottomMargin = 0.0;
  CXWField pageHeader;  // UTF-16
  CXWField pageFooter;  // UTF-16
  std::list<int> pageBreaks;  // break after this many rows
  // When it holds anything, every row, its cells and all they point to were
  // placed here, and go with it; else they were allocated one by one.
  CXWRecordStore store;
};

// The records are plain data a caller fills field by field.
static_assert(std::is_standard_layout_v<CXWField> && std::is_standard_layout_v<CXWCell> &&
              std::is_standard_layout_v<CXWCellText> && std::is_standard_layout_v<CXWDrawing> &&
              std::is_standard_layout_v<CXWRow> && std::is_standard_layout_v<CXWDocProperty>);
static_assert(sizeof(CXWColor) == 12 && sizeof(CXWLine) == 24 && sizeof(CXWColumn) == 8);

// Releases what the records own. Each frees the strings, arrays and records
// the given record points to (records are deleted), and leaves it empty.
void FreeWriterFont(CXWFont& font);
void FreeWriterCellText(CXWCellText& text);
void FreeWriterCell(CXWCell& cell);
void FreeWriterRow(CXWRow& row);
void FreeWriterDrawing(CXWDrawing& drawing);
void FreeWriterDocProperty(CXWDocProperty& property);
// The whole filled sheet: every row with its cells and their texts, every
// column, every drawing with its texts and file name, every array, the
// page-break list, the page header and footer and the name; rows placed in
// the sheet's store go with the store.
void FreeWriterSheet(CXWSheet& sheet);

}  // namespace IXWCpp
