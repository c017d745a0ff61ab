#include "sheetwright/workbook_build.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <sys/resource.h>

#include "sheetwright/image_probe.h"
#include "sheetwright/writer_libraries.h"

namespace sheetwright {
namespace {

using IXWCpp::XWErr;

constexpr int kMaxColumnPixels = 255 * 7 + 5;  // Excel's 255 characters
// From this many cells on, a workbook is streamed (see StreamWorkbook).
constexpr std::size_t kStreamedCells = 20000;
// About what libxlsxwriter keeps of a cell unstreamed, and of a sheet
// streamed (a pointer for each of 16,384 columns).
constexpr std::size_t kCellBytes = 96;
constexpr std::size_t kStreamedSheetBytes = 16384 * sizeof(void*);

// The library's calls; everything below runs after Build found them.
const XlsxWriterCalls& Lxw() { return *XlsxWriter(); }

// Black is libxlsxwriter's "unset"; a black fill needs its own constant.
lxw_color_t FillColor(std::uint32_t rgb) { return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb; }

std::uint8_t BorderCode(BorderStyle style) {
  switch (style) {
    case BorderStyle::Hair: return LXW_BORDER_HAIR;
    case BorderStyle::Thin: return LXW_BORDER_THIN;
    case BorderStyle::Medium: return LXW_BORDER_MEDIUM;
    case BorderStyle::Thick: return LXW_BORDER_THICK;
    default: return LXW_BORDER_NONE;
  }
}

std::uint8_t HorizontalCode(int align) {
  switch (align) {
    case 1: return LXW_ALIGN_LEFT;
    case 2: return LXW_ALIGN_CENTER;
    case 3: return LXW_ALIGN_RIGHT;
    case 4: return LXW_ALIGN_JUSTIFY;
    case 5: return LXW_ALIGN_DISTRIBUTED;
    default: return LXW_ALIGN_NONE;
  }
}

std::uint8_t VerticalCode(int align) {
  switch (align) {
    case 0: return LXW_ALIGN_VERTICAL_TOP;
    case 1: return LXW_ALIGN_VERTICAL_CENTER;
    default: return LXW_ALIGN_VERTICAL_BOTTOM;
  }
}

void ApplyFont(lxw_format* format, const FontModel& font) {
  if (!font.name.empty()) Lxw().format_set_font_name(format, font.name.c_str());
  if (font.size > 0.0) Lxw().format_set_font_size(format, font.size);
  if (font.rgb != 0) Lxw().format_set_font_color(format, font.rgb);
  if (font.bold) Lxw().format_set_bold(format);
  if (font.italic) Lxw().format_set_italic(format);
}

// What tells two formats apart. Font sizes count to four decimals.
struct FontLook {
  explicit FontLook(const FontModel& font)
      : size(std::llround(font.size * 10000.0)), rgb(font.rgb), bold(font.bold), italic(font.italic),
        name(font.name) {}
  auto operator<=>(const FontLook&) const = default;
  // Whether FontLook(font) would equal this one.
  bool Matches(const FontModel& font) const {
    return rgb == font.rgb && bold == font.bold && italic == font.italic && name == font.name &&
           size == std::llround(font.size * 10000.0);
  }

  long long size;
  std::uint32_t rgb;
  bool bold;
  bool italic;
  std::string name;
};

struct CellLook {
  CellLook(const CellModel& cell, const FontModel& font)
      : font(font), filled(cell.filled), fillRgb(cell.filled ? cell.fillRgb : 0),
        horizontalAlign(cell.horizontalAlign), verticalAlign(cell.verticalAlign), diagonalDown(cell.diagonalDown),
        diagonalUp(cell.diagonalUp), diagonal{static_cast<int>(cell.diagonal.style), cell.diagonal.rgb},
        numberFormat(cell.numberFormat) {
    for (std::size_t side = 0; side < sides.size(); ++side) {
      sides[side] = {static_cast<int>(cell.sides[side].style), cell.sides[side].rgb};
    }
  }
  auto operator<=>(const CellLook&) const = default;
  // Whether CellLook(cell, font) would equal this one: neighbouring cells
  // are tried against the last look without copying their strings.
  bool Matches(const CellModel& cell, const FontModel& cellFont) const {
    if (filled != cell.filled || fillRgb != (cell.filled ? cell.fillRgb : 0) ||
        horizontalAlign != cell.horizontalAlign || verticalAlign != cell.verticalAlign ||
        diagonalDown != cell.diagonalDown || diagonalUp != cell.diagonalUp ||
        diagonal != std::pair<int, std::uint32_t>{static_cast<int>(cell.diagonal.style), cell.diagonal.rgb}) {
      return false;
    }
    for (std::size_t side = 0; side < sides.size(); ++side) {
      if (sides[side] != std::pair<int, std::uint32_t>{static_cast<int>(cell.sides[side].style), cell.sides[side].rgb}) {
        return false;
      }
    }
    return numberFormat == cell.numberFormat && font.Matches(cellFont);
  }

  FontLook font;
  bool filled;
  std::uint32_t fillRgb;
  int horizontalAlign;
  int verticalAlign;
  bool diagonalDown;
  bool diagonalUp;
  std::pair<int, std::uint32_t> diagonal;
  std::array<std::pair<int, std::uint32_t>, 4> sides{};
  std::string numberFormat;
};

// Sets a new format up for the look of the cell in the font.
void ApplyCellLook(lxw_format* format, const CellModel& cell, const FontModel& font) {
  ApplyFont(format, font);
  if (!cell.numberFormat.empty()) Lxw().format_set_num_format(format, cell.numberFormat.c_str());
  if (cell.filled) {
    Lxw().format_set_pattern(format, LXW_PATTERN_SOLID);
    Lxw().format_set_bg_color(format, FillColor(cell.fillRgb));
  }
  using SetStyle = void (*)(lxw_format*, std::uint8_t);
  using SetColor = void (*)(lxw_format*, lxw_color_t);
  const SetStyle styles[4] = {Lxw().format_set_left, Lxw().format_set_right, Lxw().format_set_top, Lxw().format_set_bottom};
  const SetColor colors[4] = {Lxw().format_set_left_color, Lxw().format_set_right_color, Lxw().format_set_top_color,
                              Lxw().format_set_bottom_color};
  for (int side = 0; side < 4; ++side) {
    if (cell.sides[side].style == BorderStyle::None) continue;
    styles[side](format, BorderCode(cell.sides[side].style));
    if (cell.sides[side].rgb != 0) colors[side](format, cell.sides[side].rgb);
  }
  if (cell.diagonalDown || cell.diagonalUp) {
    const std::uint8_t type = cell.diagonalDown && cell.diagonalUp ? LXW_DIAGONAL_BORDER_UP_DOWN
                              : cell.diagonalDown                  ? LXW_DIAGONAL_BORDER_DOWN
                                                                   : LXW_DIAGONAL_BORDER_UP;
    Lxw().format_set_diag_type(format, type);
    Lxw().format_set_diag_border(format, BorderCode(cell.diagonal.style));
    if (cell.diagonal.rgb != 0) Lxw().format_set_diag_color(format, cell.diagonal.rgb);
  }
  if (cell.horizontalAlign != 0) Lxw().format_set_align(format, HorizontalCode(cell.horizontalAlign));
  Lxw().format_set_align(format, VerticalCode(cell.verticalAlign));
}

// A cell and the font of its format, as the look they would make; looked
// up without copying their strings into one.
struct CellLookOf {
  const CellModel& cell;
  const FontModel& font;
};

// Hashes a look and a cell's look alike, from the fields that most often
// tell looks apart; equality then compares every field.
struct CellLookHash {
  using is_transparent = void;

  static std::size_t Of(std::string_view fontName, std::uint32_t fontRgb, std::uint32_t fillRgb, bool filled,
                        int horizontalAlign, const std::array<int, 4>& sideStyles) {
    std::size_t hash = std::hash<std::string_view>{}(fontName);
    const std::uint64_t parts[] = {fontRgb, fillRgb, filled ? 1u : 0u, static_cast<std::uint64_t>(horizontalAlign),
                                   static_cast<std::uint64_t>(sideStyles[0] | sideStyles[1] << 4 |
                                                              sideStyles[2] << 8 | sideStyles[3] << 12)};
    for (const std::uint64_t part : parts) hash = (hash ^ part) * 0x100000001B3u;
    return hash;
  }
  std::size_t operator()(const CellLook& look) const {
    std::array<int, 4> styles{};
    for (std::size_t side = 0; side < styles.size(); ++side) styles[side] = look.sides[side].first;
    return Of(look.font.name, look.font.rgb, look.fillRgb, look.filled, look.horizontalAlign, styles);
  }
  std::size_t operator()(const CellLookOf& of) const {
    std::array<int, 4> styles{};
    for (std::size_t side = 0; side < styles.size(); ++side) styles[side] = static_cast<int>(of.cell.sides[side].style);
    return Of(of.font.name, of.font.rgb, of.cell.filled ? of.cell.fillRgb : 0, of.cell.filled,
              of.cell.horizontalAlign, styles);
  }
};

struct CellLookEqual {
  using is_transparent = void;
  bool operator()(const CellLook& a, const CellLook& b) const { return a == b; }
  bool operator()(const CellLookOf& of, const CellLook& look) const { return look.Matches(of.cell, of.font); }
  bool operator()(const CellLook& look, const CellLookOf& of) const { return look.Matches(of.cell, of.font); }
};

// One libxlsxwriter format per distinct look, made on first use.
class FormatCache {
 public:
  explicit FormatCache(lxw_workbook* workbook) : workbook_(workbook) {}

  lxw_format* ForFont(const FontModel& font) {
    const auto* entry = Find(fonts_, FontLook(font), [&](lxw_format* format) { ApplyFont(format, font); });
    return entry != nullptr ? entry->second : nullptr;
  }

  lxw_format* ForCell(const CellModel& cell, const FontModel& font) {
    // Neighbouring cells mostly look alike: the last answer is tried first.
    if (lastCell_ != nullptr && lastCell_->first.Matches(cell, font)) return lastCell_->second;
    // Searched for by hash: a table has dozens of looks, and an ordered
    // search compared font names at every step.
    auto found = cells_.find(CellLookOf{cell, font});
    if (found != cells_.end()) {
      lastCell_ = &*found;
      return found->second;
    }
    lxw_format* made = Lxw().workbook_add_format(workbook_);
    if (made == nullptr) return nullptr;
    ApplyCellLook(made, cell, font);
    lastCell_ = &*cells_.emplace(CellLook(cell, font), made).first;
    return made;
  }

 private:
  // The cache's entry for a look, made with a new format on first use;
  // nullptr when libxlsxwriter has no format to give.
  template <typename Look, typename Setup>
  const std::pair<const Look, lxw_format*>* Find(std::map<Look, lxw_format*>& formats, Look&& look, Setup setup) {
    auto found = formats.find(look);
    if (found != formats.end()) return &*found;
    lxw_format* format = Lxw().workbook_add_format(workbook_);
    if (format == nullptr) return nullptr;
    setup(format);
    return &*formats.emplace(std::move(look), format).first;
  }

  lxw_workbook* workbook_;
  std::map<FontLook, lxw_format*> fonts_;
  std::unordered_map<CellLook, lxw_format*, CellLookHash, CellLookEqual> cells_;
  const std::pair<const CellLook, lxw_format*>* lastCell_ = nullptr;  // an entry of cells_
};

struct Range {
  std::int64_t firstRow, firstColumn, lastRow, lastColumn;
  bool Overlaps(const Range& o) const {
    return firstRow <= o.lastRow && o.firstRow <= lastRow && firstColumn <= o.lastColumn && o.firstColumn <= lastColumn;
  }
  bool Holds(std::int64_t row, std::int64_t column) const {
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
  }
};

using Position = std::pair<std::int64_t, std::int64_t>;  // row, column

// The positions of single cells placed so far. Cells mostly come in row
// and column order: those are appended to a sorted list, without a node
// each; the few others go to a tree.
class CellPositions {
 public:
  std::size_t Size() const { return ordered_.size() + others_.size(); }

  bool Contains(const Position& position) const {
    if (std::binary_search(ordered_.begin(), ordered_.end(), position)) return true;
    return !others_.empty() && others_.count(position) != 0;
  }

  // Whether a cell lies on row from column first to last.
  bool AnyInRow(std::int64_t row, std::int64_t first, std::int64_t last) const {
    const auto in = [&](const Position& p) { return p.first == row && p.second <= last; };
    const auto it = std::lower_bound(ordered_.begin(), ordered_.end(), Position{row, first});
    if (it != ordered_.end() && in(*it)) return true;
    const auto other = others_.lower_bound(Position{row, first});
    return other != others_.end() && in(*other);
  }

  template <typename Test>
  bool Any(Test test) const {
    return std::any_of(ordered_.begin(), ordered_.end(), test) || std::any_of(others_.begin(), others_.end(), test);
  }

  // A position not there yet.
  void Add(const Position& position) {
    if (ordered_.empty() || ordered_.back() < position) {
      ordered_.push_back(position);
    } else {
      others_.insert(position);
    }
  }

  void ForgetRowsBefore(std::int64_t row) {
    ordered_.erase(ordered_.begin(), std::lower_bound(ordered_.begin(), ordered_.end(), Position{row, 0}));
    others_.erase(others_.begin(), others_.lower_bound(Position{row, 0}));
  }

 private:
  std::vector<Position> ordered_;
  std::set<Position> others_;
};

// Which positions already hold something: merged ranges and single cells.
// Merged ranges are indexed by the rows they cover; a range over very many
// rows stays in a short list that is searched whole.
class Occupancy {
 public:
  bool Taken(std::int64_t row, std::int64_t column) const {
    if (HoldsCell({row, column})) return true;
    return AnyMerged(row, [&](const Range& r) { return r.Holds(row, column); }) ||
           std::any_of(tall_.begin(), tall_.end(), [&](const Range& r) { return r.Holds(row, column); });
  }

  bool RangeFree(const Range& range) const {
    for (const auto& r : tall_) {
      if (r.Overlaps(range)) return false;
    }
    const auto rows = static_cast<std::size_t>(range.lastRow - range.firstRow + 1);
    if (rows <= kIndexedRows) {
      for (std::int64_t row = range.firstRow; row <= range.lastRow; ++row) {
        if (AnyMerged(row, [&](const Range& r) { return r.Overlaps(range); })) return false;
      }
    } else {
      for (const auto& r : ranges_) {
        if (r.Overlaps(range)) return false;
      }
    }
    if (rows <= cells_.Size()) {
      for (std::int64_t row = range.firstRow; row <= range.lastRow; ++row) {
        if (cells_.AnyInRow(row, range.firstColumn, range.lastColumn)) return false;
      }
      return true;
    }
    return !cells_.Any([&](const Position& p) { return range.Holds(p.first, p.second); });
  }

  void AddCell(std::int64_t row, std::int64_t column) { cells_.Add({row, column}); }

  // Forgets what lies wholly above row: cells coming in row order never
  // ask about it again. Ranges go from the front once they end above it,
  // so a long sheet keeps only the ranges near its current row.
  void ForgetRowsBefore(std::int64_t row) {
    cells_.ForgetRowsBefore(row);
    byRow_.erase(byRow_.begin(), byRow_.lower_bound(row));
    while (!ranges_.empty() && ranges_.front().lastRow < row) {
      ranges_.pop_front();
      ++rangesDropped_;
    }
    std::erase_if(tall_, [&](const Range& r) { return r.lastRow < row; });
  }

  void AddRange(const Range& range) {
    const auto rows = static_cast<std::size_t>(range.lastRow - range.firstRow + 1);
    if (rows > kIndexedRows) {
      tall_.push_back(range);
      return;
    }
    ranges_.push_back(range);
    const std::size_t index = rangesDropped_ + ranges_.size() - 1;
    for (std::int64_t row = range.firstRow; row <= range.lastRow; ++row) byRow_.emplace(row, index);
  }

 private:
  static constexpr std::size_t kIndexedRows = 4096;

  bool HoldsCell(const Position& position) const { return cells_.Contains(position); }

  template <typename Test>
  bool AnyMerged(std::int64_t row, Test test) const {
    const auto [first, last] = byRow_.equal_range(row);
    return std::any_of(first, last, [&](const auto& entry) { return test(ranges_[entry.second - rangesDropped_]); });
  }

  CellPositions cells_;
  std::deque<Range> ranges_;         // in the order added, the ones dropped from the front not counted
  std::size_t rangesDropped_ = 0;
  std::multimap<std::int64_t, std::size_t> byRow_;  // a node for each row of a range: its number among all added
  std::vector<Range> tall_;
};

// The font of a cell's format: its own font record, or the font of its only
// run when the record was left empty.
const FontModel& CellFont(const CellModel& cell) {
  const bool unset = cell.font.name.empty() && cell.font.size == 0.0 && cell.font.rgb == 0 && !cell.font.bold &&
                     !cell.font.italic;
  if (unset && cell.runs.size() == 1) return cell.runs.front().font;
  return cell.font;
}

[[nodiscard]] XWErr Check(lxw_error error) { return error == LXW_NO_ERROR ? IXWCpp::XW_OK : IXWCpp::XW_WRITER; }

// A close that failed on its files (the output, or its scratch files
// beside it) failed where the workbook goes; anything else in the library.
[[nodiscard]] XWErr CloseFailure(lxw_error error) {
  switch (error) {
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return IXWCpp::XW_IO;
    default:
      return IXWCpp::XW_WRITER;
  }
}

bool SameFont(const FontModel& a, const FontModel& b) {
  return a.name == b.name && a.size == b.size && a.rgb == b.rgb && a.bold == b.bold && a.italic == b.italic;
}

// Neighbouring runs in one font read as one run.
std::vector<TextRun> JoinSameFontRuns(const std::vector<TextRun>& runs) {
  std::vector<TextRun> joined;
  for (const TextRun& run : runs) {
    if (!joined.empty() && SameFont(joined.back().font, run.font)) {
      joined.back().text += run.text;
    } else {
      joined.push_back(run);
    }
  }
  return joined;
}

// Whether every run of the list is in the font of the first.
bool OneFont(const std::vector<TextRun>& runs) {
  return std::all_of(runs.begin(), runs.end(), [&](const TextRun& run) { return SameFont(run.font, runs[0].font); });
}

enum class Placement : std::uint8_t { Skip, Single, Merge };

// Writes one sheet's cells and row heights. Unstreamed, in the order the
// cells come, as before: libxlsxwriter keeps every cell until the close.
// Streamed (constant_memory), libxlsxwriter writes a row out once a later
// one is begun, so rows must come in order; and since worksheet_merge_range
// writes all of a range's cells at once, which would end the rows above,
// a range over several rows is written as its rows come: its first cell and
// blanks row by row, and the range itself on its last row, where the call
// finds only the current row left to fill.
class CellWriter {
 public:
  CellWriter(lxw_worksheet* sheet, FormatCache& formats, const SheetModel& model, bool streamed)
      : lxw_(Lxw()), sheet_(sheet), formats_(formats), heights_(model.rowHeights), streamed_(streamed) {}

  [[nodiscard]] XWErr Start() {
    if (streamed_) return IXWCpp::XW_OK;
    for (std::size_t i = 0; i < heights_.size(); ++i) {
      if (XWErr err = SetHeight(i); err != IXWCpp::XW_OK) return err;
    }
    return IXWCpp::XW_OK;
  }

  // Where the cell goes: nowhere when its first position is taken (the
  // first content stays), a merged range when the whole range is free.
  Placement Decide(const CellModel& cell) {
    if (occupancy_.Taken(cell.firstRow, cell.firstColumn)) return Placement::Skip;
    const Range range{cell.firstRow, cell.firstColumn, cell.lastRow, cell.lastColumn};
    if (cell.Merged() && occupancy_.RangeFree(range)) {
      occupancy_.AddRange(range);
      return Placement::Merge;
    }
    occupancy_.AddCell(cell.firstRow, cell.firstColumn);
    return Placement::Single;
  }

  // Cells decided in row order: what lies above the row is not asked again.
  void ForgetRowsBefore(std::int64_t row) { occupancy_.ForgetRowsBefore(row); }

  [[nodiscard]] XWErr Put(const CellModel& cell, Placement placement) {
    if (placement == Placement::Skip) return IXWCpp::XW_OK;
    if (streamed_) {
      if (XWErr err = AdvanceTo(cell.firstRow); err != IXWCpp::XW_OK) return err;
    }
    lxw_format* format = formats_.ForCell(cell, CellFont(cell));
    if (format == nullptr) return IXWCpp::XW_NO_MEMORY;
    const auto row = static_cast<lxw_row_t>(cell.firstRow);
    const auto column = static_cast<lxw_col_t>(cell.firstColumn);
    if (placement == Placement::Single) return WriteValue(cell, format, row, column);
    if (!streamed_ || cell.firstRow == cell.lastRow) {
      XWErr err = Check(lxw_.worksheet_merge_range(sheet_, row, column, static_cast<lxw_row_t>(cell.lastRow),
                                                    static_cast<lxw_col_t>(cell.lastColumn), "", format));
      if (err != IXWCpp::XW_OK || cell.value == CellValue::Empty) return err;
      return WriteValue(cell, format, row, column);
    }
    // An empty string is a formatted blank to libxlsxwriter.
    XWErr err = cell.value == CellValue::Empty ? Check(lxw_.worksheet_write_blank(sheet_, row, column, format))
                                               : WriteValue(cell, format, row, column);
    if (err != IXWCpp::XW_OK) return err;
    const OpenMerge merge{Range{cell.firstRow, cell.firstColumn, cell.lastRow, cell.lastColumn}, format};
    if (XWErr blanks = Blanks(merge, cell.firstRow, cell.firstColumn + 1); blanks != IXWCpp::XW_OK) return blanks;
    openMerges_.push_back(merge);
    return IXWCpp::XW_OK;
  }

  // The rows after the last cell: their heights and the open ranges.
  [[nodiscard]] XWErr Finish() {
    if (!streamed_) return IXWCpp::XW_OK;
    std::int64_t last = static_cast<std::int64_t>(heights_.size()) - 1;
    for (const OpenMerge& merge : openMerges_) last = std::max(last, merge.range.lastRow);
    return last >= 0 ? AdvanceTo(last) : IXWCpp::XW_OK;
  }

 private:
  struct OpenMerge {
    Range range;
    lxw_format* format;
  };

  // The cell's value.
  [[nodiscard]] XWErr WriteValue(const CellModel& cell, lxw_format* format, lxw_row_t row, lxw_col_t column) {
    switch (cell.value) {
      case CellValue::Number:
        return Check(lxw_.worksheet_write_number(sheet_, row, column, cell.number, format));
      case CellValue::Text:
        if (cell.runs.size() == 1) return Check(lxw_.worksheet_write_string(sheet_, row, column, cell.runs[0].text.c_str(), format));
        // libxlsxwriter stages every rich string in a temporary file: a cell
        // in one font is written as a plain string in that font.
        if (!cell.runs.empty() && OneFont(cell.runs)) {
          const FontModel& font = cell.runs[0].font;
          joined_.clear();
          for (const TextRun& run : cell.runs) joined_ += run.text;
          lxw_format* plain = SameFont(font, CellFont(cell)) ? format : formats_.ForCell(cell, font);
          if (plain == nullptr) return IXWCpp::XW_NO_MEMORY;
          return Check(lxw_.worksheet_write_string(sheet_, row, column, joined_.c_str(), plain));
        }
        {
          const std::vector<TextRun> runs = JoinSameFontRuns(cell.runs);
          if (runs.size() == 1) {
            lxw_format* plain = SameFont(runs[0].font, CellFont(cell)) ? format : formats_.ForCell(cell, runs[0].font);
            if (plain == nullptr) return IXWCpp::XW_NO_MEMORY;
            return Check(lxw_.worksheet_write_string(sheet_, row, column, runs[0].text.c_str(), plain));
          }
          std::vector<lxw_rich_string_tuple> tuples(runs.size());
          std::vector<lxw_rich_string_tuple*> pointers;
          for (std::size_t i = 0; i < runs.size(); ++i) {
            tuples[i].format = formats_.ForFont(runs[i].font);
            tuples[i].string = const_cast<char*>(runs[i].text.c_str());
            pointers.push_back(&tuples[i]);
          }
          pointers.push_back(nullptr);
          return Check(lxw_.worksheet_write_rich_string(sheet_, row, column, pointers.data(), format));
        }
      case CellValue::Empty:
        if (cell.HasLook()) return Check(lxw_.worksheet_write_blank(sheet_, row, column, format));
        return IXWCpp::XW_OK;
    }
    return IXWCpp::XW_OK;
  }

  [[nodiscard]] XWErr SetHeight(std::size_t row) {
    if (heights_[row] < 0.0) return IXWCpp::XW_OK;
    return Check(lxw_.worksheet_set_row(sheet_, static_cast<lxw_row_t>(row), heights_[row], nullptr));
  }

  [[nodiscard]] XWErr Blanks(const OpenMerge& merge, std::int64_t row, std::int64_t fromColumn) {
    for (std::int64_t column = fromColumn; column <= merge.range.lastColumn; ++column) {
      XWErr err = Check(lxw_.worksheet_write_blank(sheet_, static_cast<lxw_row_t>(row),
                                                    static_cast<lxw_col_t>(column), merge.format));
      if (err != IXWCpp::XW_OK) return err;
    }
    return IXWCpp::XW_OK;
  }

  // Begins every row up to row in turn: its height, the blanks of the
  // ranges open over it, and the ranges that end on it.
  [[nodiscard]] XWErr AdvanceTo(std::int64_t row) {
    for (; next_ <= row; ++next_) {
      if (static_cast<std::size_t>(next_) < heights_.size()) {
        if (XWErr err = SetHeight(static_cast<std::size_t>(next_)); err != IXWCpp::XW_OK) return err;
      }
      for (const OpenMerge& merge : openMerges_) {
        if (XWErr err = Blanks(merge, next_, merge.range.firstColumn); err != IXWCpp::XW_OK) return err;
        if (merge.range.lastRow != next_) continue;
        const Range& r = merge.range;
        XWErr err = Check(lxw_.worksheet_merge_range(sheet_, static_cast<lxw_row_t>(r.firstRow),
                                                      static_cast<lxw_col_t>(r.firstColumn),
                                                      static_cast<lxw_row_t>(r.lastRow),
                                                      static_cast<lxw_col_t>(r.lastColumn), "", merge.format));
        if (err != IXWCpp::XW_OK) return err;
      }
      std::erase_if(openMerges_, [&](const OpenMerge& merge) { return merge.range.lastRow == next_; });
    }
    return IXWCpp::XW_OK;
  }

  const XlsxWriterCalls& lxw_;  // looked up once, not for every cell
  lxw_worksheet* sheet_;
  FormatCache& formats_;
  const std::vector<double>& heights_;
  const bool streamed_;
  Occupancy occupancy_;
  std::int64_t next_ = 0;  // the first row not begun yet
  std::vector<OpenMerge> openMerges_;
  std::string joined_;  // a cell's runs of one font, its storage kept from cell to cell
};

// Every cell of the sheet, the spooled batches first, in their order.
template <typename Visit>
[[nodiscard]] XWErr ForEachCell(const SheetModel& model, const CellSpool* spool, Visit visit) {
  std::vector<CellModel> batch;
  for (const CellBatch& spooled : model.spooled) {
    if (spool == nullptr) return IXWCpp::XW_IO;
    if (XWErr err = spool->Read(spooled, batch); err != IXWCpp::XW_OK) return err;
    for (const CellModel& cell : batch) {
      if (XWErr err = visit(cell); err != IXWCpp::XW_OK) return err;
    }
  }
  for (const CellModel& cell : model.cells) {
    if (XWErr err = visit(cell); err != IXWCpp::XW_OK) return err;
  }
  return IXWCpp::XW_OK;
}

[[nodiscard]] XWErr WriteCells(lxw_worksheet* sheet, FormatCache& formats, const SheetModel& model,
                               const CellSpool* spool, bool streamed) {
  CellWriter writer(sheet, formats, model, streamed);
  if (XWErr err = writer.Start(); err != IXWCpp::XW_OK) return err;
  if (!streamed || model.rowsInOrder) {
    XWErr err = ForEachCell(model, spool, [&](const CellModel& cell) {
      const Placement placement = writer.Decide(cell);
      if (model.rowsInOrder) writer.ForgetRowsBefore(cell.firstRow);
      return writer.Put(cell, placement);
    });
    return err != IXWCpp::XW_OK ? err : writer.Finish();
  }
  // Rows out of order: decided in the order given, written in row order;
  // this sheet's cells are held for it.
  std::vector<CellModel> cells;
  cells.reserve(model.CellCount());
  XWErr err = ForEachCell(model, spool, [&](const CellModel& cell) {
    cells.push_back(cell);
    return IXWCpp::XW_OK;
  });
  if (err != IXWCpp::XW_OK) return err;
  std::vector<std::pair<std::size_t, Placement>> placed;
  placed.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) placed.emplace_back(i, writer.Decide(cells[i]));
  std::stable_sort(placed.begin(), placed.end(),
                   [&](const auto& a, const auto& b) { return cells[a.first].firstRow < cells[b.first].firstRow; });
  for (const auto& [index, placement] : placed) {
    if (XWErr e = writer.Put(cells[index], placement); e != IXWCpp::XW_OK) return e;
  }
  return writer.Finish();
}

// A streamed sheet's rows go through libxlsxwriter's scratch file with
// stdio's 4 KiB buffer: written as the rows come and read back whole at the
// close, some 30 KB a page of a long table, two system calls for every 4 KiB.
// A larger buffer cuts them sixteenfold. Only the first sheets get one, so
// a workbook of thousands of sheets costs no more memory. A buffer must
// outlive its file: libxlsxwriter closes the file when it copies the rows
// out at a close that succeeds, and leaves it open when the close fails (or
// the sheet has no rows), so the buffers go only after a close that
// succeeded, and each file is flushed once its sheet is written, leaving an
// unclosed one nothing to write from its buffer at exit.
class ScratchBuffers {
 public:
  ScratchBuffers() = default;
  ScratchBuffers(const ScratchBuffers&) = delete;
  ScratchBuffers& operator=(const ScratchBuffers&) = delete;
  ~ScratchBuffers() {
    if (keep_) {
      for (auto& buffer : buffers_) (void)buffer.release();
    }
  }

  // Before the sheet's first row is written, as setvbuf must be.
  void Give(lxw_worksheet* sheet) {
    if (given_ == buffers_.size() || sheet->optimize_tmpfile == nullptr) return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kBytes]);
    if (!buffer) return;
    // On failure the file keeps stdio's own buffer.
    if (std::setvbuf(sheet->optimize_tmpfile, buffer.get(), _IOFBF, kBytes) != 0) return;
    buffers_[given_++] = std::move(buffer);
  }

  // The workbook's close failed: its files may stay open, so do the buffers.
  void KeepForOpenFiles() { keep_ = true; }

 private:
  static constexpr std::size_t kBytes = std::size_t{64} << 10;
  std::array<std::unique_ptr<char[]>, 16> buffers_;
  std::size_t given_ = 0;
  bool keep_ = false;
};

int PointsToPixels(double points) { return static_cast<int>(std::lround(points * 96.0 / 72.0)); }

[[nodiscard]] XWErr WritePictures(lxw_worksheet* sheet, const SheetModel& model) {
  for (const DrawingModel& drawing : model.drawings) {
    if (drawing.textBox || drawing.format == ImageFormat::Emf) continue;  // the package step adds these
    lxw_image_options options{};
    // Offsets from the first cell: libxlsxwriter walks them over the rows
    // and columns to the cell the picture starts in.
    options.x_offset = PointsToPixels(drawing.left);
    options.y_offset = PointsToPixels(drawing.top);
    options.x_scale = 1.0;
    options.y_scale = 1.0;
    ImageSize size;
    if (ReadImageSize(drawing.bytes, drawing.format, size)) {
      const double naturalWidth = size.width * 96.0 / size.xDpi;
      const double naturalHeight = size.height * 96.0 / size.yDpi;
      const double width = (drawing.right - drawing.left) * 96.0 / 72.0;
      const double height = (drawing.bottom - drawing.top) * 96.0 / 72.0;
      if (width >= 1.0 && height >= 1.0 && naturalWidth > 0.0 && naturalHeight > 0.0) {
        options.x_scale = width / naturalWidth;
        options.y_scale = height / naturalHeight;
      }
    }
    XWErr err = Check(Lxw().worksheet_insert_image_buffer_opt(sheet, 0, 0, drawing.bytes.data(), drawing.bytes.size(),
                                                        &options));
    if (err != IXWCpp::XW_OK) return err;
  }
  return IXWCpp::XW_OK;
}

[[nodiscard]] XWErr WriteSheet(lxw_workbook* workbook, FormatCache& formats, const SheetModel& model,
                               const CellSpool* spool, bool streamed, ScratchBuffers& buffers) {
  lxw_worksheet* sheet = Lxw().workbook_add_worksheet(workbook, model.name.c_str());
  if (sheet == nullptr) return IXWCpp::XW_WRITER;
  if (streamed && model.CellCount() > 0) buffers.Give(sheet);
  for (std::size_t i = 0; i < model.columnWidths.size(); ++i) {
    if (model.columnWidths[i] < 0.0) continue;
    const int pixels = std::clamp(PointsToPixels(model.columnWidths[i]), 0, kMaxColumnPixels);
    const auto column = static_cast<lxw_col_t>(i);
    if (XWErr err = Check(Lxw().worksheet_set_column_pixels(sheet, column, column, pixels, nullptr)); err != IXWCpp::XW_OK) {
      return err;
    }
  }
  // Pictures are anchored by offsets from the first cell, not written as
  // cells: they go first, before the rows a streamed sheet leaves behind.
  if (XWErr err = WritePictures(sheet, model); err != IXWCpp::XW_OK) return err;
  if (XWErr err = WriteCells(sheet, formats, model, spool, streamed); err != IXWCpp::XW_OK) return err;
  if (streamed && sheet->optimize_tmpfile != nullptr && std::fflush(sheet->optimize_tmpfile) != 0) return IXWCpp::XW_IO;

  Lxw().worksheet_set_paper(sheet, static_cast<std::uint8_t>(model.paperCode));
  if (model.landscape) Lxw().worksheet_set_landscape(sheet);
  Lxw().worksheet_set_margins(sheet, model.margins[0], model.margins[1], model.margins[2], model.margins[3]);
  if (!model.header.empty()) {
    if (XWErr err = Check(Lxw().worksheet_set_header(sheet, model.header.c_str())); err != IXWCpp::XW_OK) return err;
  }
  if (!model.footer.empty()) {
    if (XWErr err = Check(Lxw().worksheet_set_footer(sheet, model.footer.c_str())); err != IXWCpp::XW_OK) return err;
  }
  if (!model.breaks.empty()) {
    std::vector<lxw_row_t> breaks(model.breaks.begin(), model.breaks.end());
    breaks.push_back(0);
    if (XWErr err = Check(Lxw().worksheet_set_h_pagebreaks(sheet, breaks.data())); err != IXWCpp::XW_OK) return err;
  }
  return IXWCpp::XW_OK;
}

char* OrNull(const std::string& text) { return text.empty() ? nullptr : const_cast<char*>(text.c_str()); }

// Whether the workbook is written with constant_memory: a large one is,
// as libxlsxwriter would otherwise hold every cell until the close. In that
// mode every sheet takes a row index of kStreamedSheetBytes and keeps a
// scratch file open until then: a workbook of many small sheets is cheaper
// unstreamed, and the limit of open files is raised for the sheets when it
// can be, else the workbook is not streamed.
bool StreamWorkbook(const std::vector<SheetModel>& sheets) {
  std::size_t cells = 0;
  for (const SheetModel& sheet : sheets) cells += sheet.CellCount();
  if (cells < kStreamedCells || cells * kCellBytes < sheets.size() * kStreamedSheetBytes) return false;
  const rlim_t wanted = static_cast<rlim_t>(sheets.size()) + 256;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted) return false;
    limit.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  }
  return true;
}

}  // namespace

XWErr BuildWorkbook(const std::string& path, const char* tmpdir, const DocumentModel* properties,
                    const std::vector<SheetModel>& sheets, const CellSpool* spool) {
  if (XlsxWriter() == nullptr) return IXWCpp::XW_WRITER;
  const bool streamed = StreamWorkbook(sheets);
  ScratchBuffers buffers;  // until after the close
  lxw_workbook_options options{};
  options.constant_memory = streamed ? LXW_TRUE : LXW_FALSE;
  options.tmpdir = const_cast<char*>(tmpdir);
  options.use_zip64 = LXW_FALSE;
  lxw_workbook* workbook = Lxw().workbook_new_opt(path.c_str(), &options);
  if (workbook == nullptr) return IXWCpp::XW_WRITER;
  XWErr result = IXWCpp::XW_OK;
  if (properties != nullptr) {
    lxw_doc_properties doc{};
    doc.title = OrNull(properties->title);
    doc.subject = OrNull(properties->subject);
    doc.author = OrNull(properties->author);
    doc.keywords = OrNull(properties->keywords);
    result = Check(Lxw().workbook_set_properties(workbook, &doc));
  }
  try {
    FormatCache formats(workbook);
    for (const SheetModel& sheet : sheets) {
      if (result != IXWCpp::XW_OK) break;
      result = WriteSheet(workbook, formats, sheet, spool, streamed, buffers);
    }
  } catch (const std::bad_alloc&) {
    result = IXWCpp::XW_NO_MEMORY;
  } catch (const std::length_error&) {
    result = IXWCpp::XW_NO_MEMORY;
  }
  // The workbook is closed (and freed) on every way out, a failed
  // allocation included: its files must not outlive the buffers above.
  const lxw_error closed = Lxw().workbook_close(workbook);
  if (closed != LXW_NO_ERROR) buffers.KeepForOpenFiles();
  if (result == IXWCpp::XW_OK && closed != LXW_NO_ERROR) result = CloseFailure(closed);
  return result;
}

}  // namespace sheetwright
