#include "sheetwright/record_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "sheetwright/image_probe.h"
#include "sheetwright/text_clean.h"

namespace sheetwright {
namespace {

using IXWCpp::XWErr;

constexpr std::size_t kMaxPictureBytes = 256u << 20;
constexpr std::size_t kMaxFontNameUnits = 31;
constexpr std::size_t kMaxNumberFormatUnits = 255;
constexpr double kMaxAnchorPoints = 1.0e7;
constexpr std::size_t kMaxBreaks = 1023;

bool PoolOrdered(const IXWCpp::CWideTextPool& pool) {
  if (pool.begin == nullptr) return pool.end == nullptr && pool.limit == nullptr;
  return pool.begin <= pool.end && pool.end <= pool.limit;
}

// The units before the first 0 unit, at most available. Four units are
// tested at once for a 0 among them (exact about whether there is one, not
// about which), the unit itself then found one by one.
std::size_t UnitsBeforeNul(const char16_t* text, std::size_t available) {
  constexpr std::uint64_t kOnes = 0x0001000100010001u;
  constexpr std::uint64_t kTops = 0x8000800080008000u;
  std::size_t length = 0;
  for (; available - length >= 4; length += 4) {
    std::uint64_t four;
    std::memcpy(&four, text + length, sizeof four);
    if (((four - kOnes) & ~four & kTops) != 0) break;
  }
  while (length < available && text[length] != u'\0') ++length;
  return length;
}

// The string a field holds, read only within its pool's used part.
[[nodiscard]] bool FieldText(const IXWCpp::CXWField& field, std::u16string_view& out) {
  out = {};
  if (!PoolOrdered(field.pool)) return false;
  if (field.value == nullptr) return true;
  const auto* value = static_cast<const unsigned char*>(field.value);
  if (value < field.pool.begin || value >= field.pool.end) return false;
  const std::size_t offset = static_cast<std::size_t>(value - field.pool.begin);
  if (offset % sizeof(char16_t) != 0) return false;
  const std::size_t available = static_cast<std::size_t>(field.pool.end - value) / sizeof(char16_t);
  const auto* text = reinterpret_cast<const char16_t*>(value);
  out = std::u16string_view(text, UnitsBeforeNul(text, available));
  return true;
}

// The record pointers an array field holds, within its pool's used part.
template <typename Record>
[[nodiscard]] bool FieldSlots(const IXWCpp::CXWField& field, std::span<Record* const>& out) {
  out = {};
  if (!PoolOrdered(field.pool)) return false;
  if (field.value == nullptr) return true;
  const auto* value = static_cast<const unsigned char*>(field.value);
  if (value < field.pool.begin || value > field.pool.end) return false;
  const std::size_t offset = static_cast<std::size_t>(value - field.pool.begin);
  if (offset % sizeof(Record*) != 0) return false;
  const std::size_t count = static_cast<std::size_t>(field.pool.end - value) / sizeof(Record*);
  out = std::span<Record* const>(reinterpret_cast<Record* const*>(value), count);
  return true;
}

double Finite(double value) { return std::isfinite(value) ? value : 0.0; }

std::uint32_t ToRgb(const IXWCpp::CXWColor& color) {
  auto channel = [](float v) -> std::uint32_t {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // Rounded half away from zero, as lround would: a positive float plus
    // one half is exact in a double, and its whole part is the answer.
    return static_cast<std::uint32_t>(static_cast<double>(v * 255.0f) + 0.5);
  };
  return (channel(color.red) << 16) | (channel(color.green) << 8) | channel(color.blue);
}

// Compared as bytes: char16_t comparison goes unit by unit.
bool SameUnits(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0);
}

// The last font name read and what it became: a sheet names the same few
// fonts in nearly every cell and run. Records placed in a store share one
// copy of a repeated name, so the field seen last is known by its words
// alone: the records do not change while one is read.
class FontNames {
 public:
  // Nullptr when the field holds no string.
  const std::string* Clean(const IXWCpp::CXWField& field) {
    if (known_ && field.value == field_.value && field.pool.begin == field_.pool.begin &&
        field.pool.end == field_.pool.end && field.pool.limit == field_.pool.limit) {
      return &clean_;
    }
    std::u16string_view name;
    if (!FieldText(field, name)) return nullptr;
    if (!known_ || !SameUnits(name, wide_)) {
      wide_.assign(name);
      (void)CleanUtf8Into(name, kMaxFontNameUnits, clean_);
    }
    known_ = true;
    field_ = field;
    return &clean_;
  }

 private:
  bool known_ = false;
  IXWCpp::CXWField field_;
  std::u16string wide_;
  std::string clean_;
};

[[nodiscard]] bool ReadFont(const IXWCpp::CXWFont& record, FontNames& names, FontModel& out) {
  const std::string* name = names.Clean(record.name);
  if (name == nullptr) return false;
  out.name = *name;
  const double size = Finite(record.size);
  out.size = size > 0.0 ? std::clamp(size, 1.0, 409.0) : 0.0;
  out.rgb = ToRgb(record.color);
  out.bold = record.bold != 0;
  out.italic = record.italic != 0;
  return true;
}

BorderModel ReadLine(const IXWCpp::CXWLine& line) {
  BorderModel out;
  if (line.present == 0) return out;
  const double width = line.width;
  if (!(width >= 0.3)) {
    out.style = BorderStyle::Hair;
  } else if (width <= 1.2) {
    out.style = BorderStyle::Thin;
  } else if (width <= 2.2) {
    out.style = BorderStyle::Medium;
  } else {
    out.style = BorderStyle::Thick;
  }
  out.rgb = ToRgb(line.color);
  return out;
}

// Clips a first index and a span to [0, limit); false when nothing is left.
bool ClipRange(std::int32_t first, std::int32_t span, std::int64_t limit, std::int64_t& outFirst,
               std::int64_t& outLast) {
  outFirst = std::max<std::int64_t>(first, 0);
  if (outFirst >= limit) return false;
  outLast = std::min<std::int64_t>(outFirst + std::max<std::int32_t>(span, 0), limit - 1);
  return true;
}

// A new cell's values in a cell read before, which keeps the storage of
// its runs and strings for the next.
void Renew(CellModel& cell) {
  std::vector<TextRun> runs = std::move(cell.runs);
  std::string numberFormat = std::move(cell.numberFormat);
  std::string fontName = std::move(cell.font.name);
  cell = CellModel{};
  cell.runs = std::move(runs);  // overwritten, then cut to the runs read
  numberFormat.clear();
  cell.numberFormat = std::move(numberFormat);
  cell.font.name = std::move(fontName);  // overwritten
}

// The cell at cells[used], reused when there is one.
CellModel& NextCell(std::vector<CellModel>& cells, std::size_t used) {
  if (used == cells.size()) return cells.emplace_back();
  Renew(cells[used]);
  return cells[used];
}

// Reads the record into cells[used] and counts it in used, unless it lies
// outside the sheet.
[[nodiscard]] XWErr ReadCell(const IXWCpp::CXWCell& record, FontNames& names, std::vector<CellModel>& cells,
                             std::size_t& used) {
  std::int64_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  if (!ClipRange(record.firstRow, record.rowSpan, kMaxRows, firstRow, lastRow) ||
      !ClipRange(record.firstColumn, record.columnSpan, kMaxColumns, firstColumn, lastColumn)) {
    return IXWCpp::XW_OK;  // outside the sheet: dropped
  }
  // Filled in place; a failure below fails the whole sheet.
  CellModel& cell = NextCell(cells, used++);
  cell.firstRow = firstRow;
  cell.lastRow = lastRow;
  cell.firstColumn = firstColumn;
  cell.lastColumn = lastColumn;
  std::span<IXWCpp::CXWCellText* const> slots;
  if (!FieldSlots(record.texts, slots)) return IXWCpp::XW_BAD_ARGUMENT;
  // Empty slots are skipped; the first filled one carries a number.
  const auto firstText = std::find_if(slots.begin(), slots.end(), [](const auto* text) { return text != nullptr; });
  const IXWCpp::CXWCellText* first = firstText == slots.end() ? nullptr : *firstText;
  if (!ReadFont(record.font, names, cell.font)) return IXWCpp::XW_BAD_ARGUMENT;

  std::size_t runs = 0;  // of cell.runs, those read
  if (record.content == IXWCpp::XW_CONTENT_TEXT && first != nullptr) {
    std::size_t unitsLeft = kMaxCellUnits;
    // Runs are read in place into a list sized once: a cell has a run per
    // word, and growing the list would move every run read so far.
    cell.runs.reserve(static_cast<std::size_t>(
        std::count_if(slots.begin(), slots.end(), [](const auto* text) { return text != nullptr; })));
    for (const auto* text : slots) {
      if (text == nullptr) continue;
      std::u16string_view value;
      if (!FieldText(text->value, value)) return IXWCpp::XW_BAD_ARGUMENT;
      TextRun& run = runs < cell.runs.size() ? cell.runs[runs] : cell.runs.emplace_back();
      unitsLeft -= CleanUtf8Into(value, unitsLeft, run.text);
      if (run.text.empty()) continue;
      if (!ReadFont(text->font, names, run.font)) return IXWCpp::XW_BAD_ARGUMENT;
      ++runs;
    }
    std::u16string_view second;
    if (!FieldText(first->secondText, second)) return IXWCpp::XW_BAD_ARGUMENT;
    // assign(1, c): GCC 12 sees a false overlap in operator= from a literal.
    if (second == u"@") cell.numberFormat.assign(1, '@');
    if (runs > 0) cell.value = CellValue::Text;
  } else if ((record.content == IXWCpp::XW_CONTENT_REAL || record.content == IXWCpp::XW_CONTENT_INTEGER) &&
             first != nullptr) {
    const double number = record.content == IXWCpp::XW_CONTENT_REAL ? first->realValue : first->intValue;
    std::u16string_view format;
    if (!FieldText(first->value, format)) return IXWCpp::XW_BAD_ARGUMENT;
    (void)CleanUtf8Into(format, kMaxNumberFormatUnits, cell.numberFormat);
    if (cell.numberFormat == "General") cell.numberFormat.clear();
    // A NaN or an infinity has no cell form; the cell keeps only its look.
    if (std::isfinite(number)) {
      cell.value = CellValue::Number;
      cell.number = number;
    }
  }
  cell.runs.resize(runs);  // a reused cell's runs go unless text was read

  cell.filled = record.fillFlag != 0;
  cell.fillRgb = ToRgb(record.fillColor);
  for (int side = 0; side < 4; ++side) cell.sides[side] = ReadLine(record.lines[side]);
  const BorderModel down = ReadLine(record.lines[IXWCpp::XW_LINE_DIAGONAL_DOWN]);
  const BorderModel up = ReadLine(record.lines[IXWCpp::XW_LINE_DIAGONAL_UP]);
  cell.diagonalDown = down.style != BorderStyle::None;
  cell.diagonalUp = up.style != BorderStyle::None;
  cell.diagonal = cell.diagonalDown ? down : up;
  cell.horizontalAlign = record.horizontalAlign >= 0 && record.horizontalAlign <= 5 ? record.horizontalAlign : 0;
  cell.verticalAlign = record.verticalAlign >= 0 && record.verticalAlign <= 2 ? record.verticalAlign : 2;
  return IXWCpp::XW_OK;
}

// A path from UTF-16; a lone surrogate cannot name a file.
[[nodiscard]] bool PathFromUtf16(std::u16string_view text, std::string& out) {
  std::u32string points;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return false;
    }
    points.push_back(c);
  }
  out = ToUtf8(points);
  return !out.empty();
}

[[nodiscard]] XWErr ReadPictureFile(const std::string& path, std::vector<unsigned char>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IXWCpp::XW_IO;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return IXWCpp::XW_IO;
  if (info.st_size <= 0 || static_cast<std::uint64_t>(info.st_size) > kMaxPictureBytes) return IXWCpp::XW_BAD_ARGUMENT;
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return IXWCpp::XW_IO;
    done += static_cast<std::size_t>(got);
  }
  return IXWCpp::XW_OK;
}

double Anchor(double value) { return std::clamp(Finite(value), 0.0, kMaxAnchorPoints); }

[[nodiscard]] XWErr ReadDrawing(const IXWCpp::CXWDrawing& record, FontNames& names,
                               std::vector<DrawingModel>& drawings) {
  DrawingModel drawing;
  if (record.kind == IXWCpp::XW_DRAWING_PICTURE) {
    std::u16string_view name;
    if (!FieldText(record.fileName, name)) return IXWCpp::XW_BAD_ARGUMENT;
    std::string path;
    if (!PathFromUtf16(name, path)) return IXWCpp::XW_BAD_ARGUMENT;
    if (XWErr err = ReadPictureFile(path, drawing.bytes); err != IXWCpp::XW_OK) return err;
    drawing.format = DetectImageFormat(drawing.bytes);
    if (drawing.format == ImageFormat::Unknown) return IXWCpp::XW_BAD_ARGUMENT;
    drawing.left = Anchor(record.left);
    drawing.top = Anchor(record.top);
    drawing.right = std::max(Anchor(record.right), drawing.left);
    drawing.bottom = std::max(Anchor(record.bottom), drawing.top);
  } else if (record.kind == IXWCpp::XW_DRAWING_TEXT_BOX) {
    const IXWCpp::CXWTextBox& box = record.textBox;
    drawing.textBox = true;
    std::span<IXWCpp::CXWCellText* const> slots;
    if (!FieldSlots(box.texts, slots)) return IXWCpp::XW_BAD_ARGUMENT;
    for (const auto* text : slots) {
      if (text == nullptr) continue;
      std::u16string_view value;
      if (!FieldText(text->value, value)) return IXWCpp::XW_BAD_ARGUMENT;
      Paragraph paragraph;
      paragraph.text = CleanUtf8(value, kMaxCellUnits);
      if (!ReadFont(text->font, names, paragraph.font)) return IXWCpp::XW_BAD_ARGUMENT;
      drawing.paragraphs.push_back(std::move(paragraph));
    }
    // The drawing's anchor places the box on the sheet; a box that was
    // never placed falls back to its own rectangle.
    const bool placed = record.right > record.left && record.bottom > record.top;
    const double left = placed ? record.left : box.left;
    const double top = placed ? record.top : box.top;
    const double right = placed ? record.right : box.right;
    const double bottom = placed ? record.bottom : box.bottom;
    drawing.left = Anchor(left);
    drawing.top = Anchor(top);
    drawing.right = std::max(Anchor(right), drawing.left);
    drawing.bottom = std::max(Anchor(bottom), drawing.top);
    const double spacing = Finite(box.lineSpacing);
    drawing.lineSpacing = spacing > 0.0 ? std::min(spacing, 1584.0) : 0.0;
  } else {
    return IXWCpp::XW_OK;  // a kind this writer does not know: nothing to draw
  }
  drawings.push_back(std::move(drawing));
  return IXWCpp::XW_OK;
}

double MarginInches(double points) {
  const double value = Finite(points);
  return value > 0.0 ? value / 72.0 : -1.0;
}

int PaperCode(std::int32_t size) {
  switch (size) {
    case IXWCpp::XW_PAPER_A5: return 11;
    case IXWCpp::XW_PAPER_B5: return 13;
    case IXWCpp::XW_PAPER_A4: return 9;
    case IXWCpp::XW_PAPER_B4: return 12;
    case IXWCpp::XW_PAPER_A3: return 8;
    default: return 9;
  }
}

}  // namespace

XWErr ReadSheetName(const IXWCpp::CXWSheet& record, std::u16string_view& out) {
  return FieldText(record.name, out) ? IXWCpp::XW_OK : IXWCpp::XW_BAD_ARGUMENT;
}

XWErr ReadSheet(const IXWCpp::CXWSheet& record, SheetModel& out) {
  std::vector<CellModel> cells = std::move(out.cells);
  out = SheetModel{};
  out.cells = std::move(cells);
  std::u16string_view text;
  if (!FieldText(record.name, text)) return IXWCpp::XW_BAD_ARGUMENT;

  std::span<IXWCpp::CXWRow* const> rows;
  if (!FieldSlots(record.rows, rows)) return IXWCpp::XW_BAD_ARGUMENT;
  if (rows.size() > static_cast<std::size_t>(kMaxRows)) return IXWCpp::XW_BAD_ARGUMENT;
  out.rowHeights.reserve(rows.size());
  // The cell models are kept until the workbook is saved: sized once, so
  // that growing the list does not copy it and touch twice the memory.
  std::size_t cellCount = 0;
  for (const auto* row : rows) {
    std::span<IXWCpp::CXWCell* const> cells;
    if (row == nullptr || !FieldSlots(row->cells, cells)) continue;
    cellCount += static_cast<std::size_t>(
        std::count_if(cells.begin(), cells.end(), [](const auto* cell) { return cell != nullptr; }));
  }
  out.cells.reserve(cellCount);
  std::size_t used = 0;  // of out.cells, those read
  FontNames fontNames;
  for (const auto* row : rows) {
    if (row == nullptr) {
      out.rowHeights.push_back(-1.0);
      continue;
    }
    // A height of 0 or less would hide the row.
    out.rowHeights.push_back(std::clamp(Finite(row->height), 0.75, 409.0));
    std::span<IXWCpp::CXWCell* const> cells;
    if (!FieldSlots(row->cells, cells)) return IXWCpp::XW_BAD_ARGUMENT;
    for (const auto* cell : cells) {
      if (cell == nullptr) continue;
      if (XWErr err = ReadCell(*cell, fontNames, out.cells, used); err != IXWCpp::XW_OK) return err;
    }
  }
  out.cells.resize(used);

  std::span<IXWCpp::CXWColumn* const> columns;
  if (!FieldSlots(record.columns, columns)) return IXWCpp::XW_BAD_ARGUMENT;
  const std::size_t columnCount = std::min(columns.size(), static_cast<std::size_t>(kMaxColumns));
  for (std::size_t i = 0; i < columnCount; ++i) {
    out.columnWidths.push_back(columns[i] == nullptr ? -1.0 : std::max(Finite(columns[i]->width), 0.0));
  }

  std::span<IXWCpp::CXWDrawing* const> drawings;
  if (!FieldSlots(record.drawings, drawings)) return IXWCpp::XW_BAD_ARGUMENT;
  for (const auto* drawing : drawings) {
    if (drawing == nullptr) continue;
    if (XWErr err = ReadDrawing(*drawing, fontNames, out.drawings); err != IXWCpp::XW_OK) return err;
  }

  out.paperCode = PaperCode(record.paperSize);
  out.landscape = record.landscape == 1;
  out.margins[0] = MarginInches(record.leftMargin);
  out.margins[1] = MarginInches(record.rightMargin);
  out.margins[2] = MarginInches(record.topMargin);
  out.margins[3] = MarginInches(record.bottomMargin);

  if (!FieldText(record.pageHeader, text)) return IXWCpp::XW_BAD_ARGUMENT;
  out.header = HeaderText(text);
  if (!FieldText(record.pageFooter, text)) return IXWCpp::XW_BAD_ARGUMENT;
  out.footer = HeaderText(text);

  for (int rowsBefore : record.pageBreaks) {
    if (rowsBefore > 0 && rowsBefore < kMaxRows) out.breaks.push_back(static_cast<std::uint32_t>(rowsBefore));
  }
  std::sort(out.breaks.begin(), out.breaks.end());
  out.breaks.erase(std::unique(out.breaks.begin(), out.breaks.end()), out.breaks.end());
  if (out.breaks.size() > kMaxBreaks) out.breaks.resize(kMaxBreaks);
  return IXWCpp::XW_OK;
}

XWErr ReadDocProperty(const IXWCpp::CXWDocProperty& record, DocumentModel& out) {
  out = DocumentModel{};
  const std::pair<const IXWCpp::CXWField*, std::string*> fields[] = {
      {&record.title, &out.title}, {&record.subject, &out.subject},
      {&record.author, &out.author}, {&record.keywords, &out.keywords}};
  for (const auto& [field, target] : fields) {
    std::u16string_view text;
    if (!FieldText(*field, text)) return IXWCpp::XW_BAD_ARGUMENT;
    *target = CleanUtf8(text);
  }
  return IXWCpp::XW_OK;
}

bool CellModel::HasLook() const {
  if (filled || diagonalDown || diagonalUp) return true;
  for (const auto& side : sides) {
    if (side.style != BorderStyle::None) return true;
  }
  return false;
}

void SheetModel::NoteOrder(const std::vector<CellModel>& added) {
  for (const CellModel& cell : added) {
    if (cell.firstRow < lastFirstRow) rowsInOrder = false;
    lastFirstRow = cell.firstRow;
  }
}

bool SheetModel::NeedsPackageStep() const {
  for (const auto& drawing : drawings) {
    if (drawing.textBox || drawing.format == ImageFormat::Emf) return true;
  }
  return false;
}

}  // namespace sheetwright
