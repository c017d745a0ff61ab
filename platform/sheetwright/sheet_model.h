// The writer's own copy of a sheet: everything the records said, checked,
// clipped and converted to UTF-8 while the caller's records were alive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sheetwright {

inline constexpr std::int64_t kMaxRows = 1048576;
inline constexpr std::int64_t kMaxColumns = 16384;

struct FontModel {
  std::string name;  // empty: the default
  double size = 0.0; // 0: the default
  std::uint32_t rgb = 0;
  bool bold = false;
  bool italic = false;
};

enum class BorderStyle : std::uint8_t { None, Hair, Thin, Medium, Thick };

struct BorderModel {
  BorderStyle style = BorderStyle::None;
  std::uint32_t rgb = 0;
};

struct TextRun {
  std::string text;
  FontModel font;
};

enum class CellValue : std::uint8_t { Empty, Text, Number };

struct CellModel {
  std::int64_t firstRow = 0;
  std::int64_t firstColumn = 0;
  std::int64_t lastRow = 0;
  std::int64_t lastColumn = 0;
  CellValue value = CellValue::Empty;
  std::vector<TextRun> runs;  // text: one plain string or a rich string
  double number = 0.0;
  std::string numberFormat;   // empty: General
  FontModel font;
  bool filled = false;
  std::uint32_t fillRgb = 0;
  std::array<BorderModel, 4> sides;  // left, right, top, bottom
  BorderModel diagonal;
  bool diagonalDown = false;  // upper left to lower right
  bool diagonalUp = false;
  int horizontalAlign = 0;
  int verticalAlign = 0;

  bool Merged() const { return lastRow > firstRow || lastColumn > firstColumn; }
  bool HasLook() const;  // a border or a fill
};

enum class ImageFormat : std::uint8_t { Unknown, Png, Jpeg, Bmp, Emf };

struct Paragraph {
  std::string text;
  FontModel font;
};

struct DrawingModel {
  bool textBox = false;
  double left = 0.0;  // points from the sheet's top left
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  ImageFormat format = ImageFormat::Unknown;
  std::vector<unsigned char> bytes;  // the picture file as read during the call
  std::vector<Paragraph> paragraphs;
  double lineSpacing = 0.0;  // points; 0: the default
};

// Where one batch of a sheet's cells lies in the cell spool.
struct CellBatch {
  std::uint64_t offset = 0;
  std::uint64_t bytes = 0;
  std::size_t count = 0;
};

struct SheetModel {
  std::string name;
  std::vector<double> rowHeights;  // points; negative: no row record
  std::vector<double> columnWidths;  // points
  std::vector<CellModel> cells;
  std::vector<DrawingModel> drawings;
  int paperCode = 9;
  bool landscape = false;
  double margins[4] = {-1, -1, -1, -1};  // inches left, right, top, bottom; negative: default
  std::string header;
  std::string footer;
  std::vector<std::uint32_t> breaks;  // sorted, unique, each in 1..kMaxRows-1
  // The cells put aside in the spool, before those of cells.
  std::vector<CellBatch> spooled;
  std::size_t spooledCells = 0;
  // Every cell so far starts on the row of the one before it or below.
  bool rowsInOrder = true;
  std::int64_t lastFirstRow = 0;

  std::size_t CellCount() const { return spooledCells + cells.size(); }
  // Takes note of the order of cells about to be added.
  void NoteOrder(const std::vector<CellModel>& added);

  bool NeedsPackageStep() const;
};

struct DocumentModel {
  std::string title;
  std::string subject;
  std::string author;
  std::string keywords;
};

}  // namespace sheetwright
