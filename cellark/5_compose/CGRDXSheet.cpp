/*
 * Holds one page's worksheet model and turns page positions into rows, columns, margins and a
 * paper size. SetRows and SetColumns start contentHeight and contentWidth; ChoosePaperSize has the
 * two measuring methods add the rest, so it must run once, after both. MarkFullCells, ApplyRulings
 * and MergeNarrowColumns need the columns in place, and the last rewrites the column indexes that
 * cell formats already hold. AppendSheet joins a following sheet to this one, moving its pictures
 * by the heightOffset that ChoosePaperSize left; it does not compare the columns itself, as
 * HasSameColumns does.
 */
#include "5_compose/CGRDXSheet.h"

#include <algorithm>
#include <cmath>

// The entries grow in both width and height. ChoosePaperSize takes the first one that fits, so a
// new entry must keep this order.
const PaperEntry CGRDXSheet::kPaperTable[5] = {
    {0, 420.58f, 596.35f}, {1, 516.97f, 729.6f}, {2, 596.35f, 843.0f}, {3, 729.6f, 1032.94f}, {4, 843.0f, 1191.7f},
};

namespace {

constexpr float kNarrowColumn = 4.0f;
constexpr float kMergeWidth = 5.0f;
constexpr float kRowMargin = 2.0f;
constexpr float kPadWidth = 2.0f;
constexpr float kFullSlack = 1.5f;

}  // namespace

void CGRDXSheet::SetRows(const CSheetRowList& list, bool useHeaderDefinition, const CGRDXHeaderDef& definition) {
  rows = list;
  if (useHeaderDefinition && definition.area2.used && definition.skipArea2) {
    const CFuzzyFloat bandTop = static_cast<float>(definition.area2.first);
    const CFuzzyFloat bandBottom = static_cast<float>(definition.area2.second);
    bool previous = false;
    for (size_t i = 0; i < rows.size(); ++i) {
      CGRDXSheetRow& row = *rows[i];
      const bool inside = !(row.top < bandTop) && !(row.bottom > bandBottom);
      if (!previous && inside) row.headerBandMark = kBandFirst;
      // A band of one row keeps its start mark: the pass counts from it.
      if (previous && !inside && i > 0) rows[i - 1]->headerBandMark |= kBandLast;
      previous = inside;
    }
  }
  // Adds to the height instead of setting it, with each row counted kRowMargin lower: rows of 14
  // and 12 add 22.
  for (const CGRDXSheetRowPtr& row : rows) contentHeight += row->height - CFuzzyFloat(kRowMargin);
}

// Neighbouring boundaries make a column, so n boundaries give n - 1 columns, up to kMaxColumns.
// Boundaries 10, 13 and 63 give columns 3 and 50 wide, but contentWidth grows by 54 because a
// column counts as at least kNarrowColumn.
void CGRDXSheet::SetColumns(const CColumnBoundaryMap& boundaries) {
  const auto& map = boundaries.Boundaries();
  if (map.size() < 2) return;
  int count = 0;
  auto left = map.begin();
  for (auto right = std::next(left); right != map.end(); ++left, ++right) {
    if (++count > kMaxColumns) break;
    CGRDXSheetColumnPtr column = std::make_shared<CGRDXSheetColumn>();
    column->SetEdges(left->second, right->second);
    const CFuzzyFloat width = column->GetWidth();
    contentWidth += width > CFuzzyFloat(kNarrowColumn) ? width : CFuzzyFloat(kNarrowColumn);
    columns.push_back(column);
  }
}

void CGRDXSheet::MarkFullCells() {
  if (columns.empty()) return;
  const CFuzzyFloat x0 = columns.front()->GetLeft();
  const CFuzzyFloat x1 = columns.back()->GetRight();
  for (const CGRDXSheetRowPtr& row : rows) {
    if (row->cells.empty()) continue;
    row->cells.front()->ExtendLeft(x0);
    row->cells.back()->ExtendRight(x1);
    for (const CGRDXSheetCellPtr& cell : row->cells) {
      if (!cell->textLine) continue;
      const CFuzzyFloat textWidth = cell->textLine->GetEnd() - cell->textLine->GetStart();
      const CFuzzyFloat width = cell->GetRight() - cell->GetLeft();
      // In a cell 60 wide, a text of 59 gives 60.5 with the slack and marks the cell full; a text
      // of 50 gives 51.5 and does not.
      if (!(textWidth + CFuzzyFloat(kFullSlack) < width)) cell->full = 1;
    }
  }
}

void CGRDXSheet::ApplyRulings(const RulingMap& slanted, const RulingMap& rectangles) {
  for (size_t r = 0; r < rows.size(); ++r) {
    CGRDXSheetRow& row = *rows[r];
    row.cellLayout = cellLayout;
    if (row.cells.empty()) {
      row.AddSpanningCell(static_cast<int>(r), columns);
    } else {
      row.ApplyRulings(static_cast<int>(r), slanted, rectangles, columns);
    }
  }
}

// Works from left to right and widens the next column before that one is tested, so narrow columns
// can add up. Widths 3, 1 and 40 become a single 44, while 3, 4 and 40 become 7 and 40. The last
// column has no next one to go into and is widened instead.
void CGRDXSheet::MergeNarrowColumns() {
  if (columns.size() < 2) return;
  std::vector<int> removed;
  const CFuzzyFloat narrow(kMergeWidth);
  for (size_t a = 0; a + 1 < columns.size(); ++a) {
    const CGRDXSheetColumn& column = *columns[a];
    if (column.GetWidth() > narrow) continue;
    CGRDXSheetColumn& next = *columns[a + 1];
    next.SetEdges(next.GetLeft(), next.GetRight() + column.GetWidth());
    removed.push_back(static_cast<int>(a));
  }
  CGRDXSheetColumn& last = *columns.back();
  if (!(last.GetWidth() > narrow)) last.SetEdges(last.GetLeft(), last.GetRight() + narrow);
  if (removed.empty()) return;

  const int newCount = static_cast<int>(columns.size() - removed.size());
  for (const CGRDXSheetRowPtr& row : rows) {
    std::vector<bool> absorbed(row->cells.size(), false);
    for (size_t j = 0; j < row->cells.size(); ++j) {
      CGRDXCellFormat& f = row->cells[j]->format;
      if (f.firstColumn < 0 && f.lastColumn < 0) continue;
      // A cell moves left by the removed columns before it and shrinks by those within its span.
      // With column 1 removed, a cell over 0 to 2 becomes 0 to 1, and one on 3 becomes 2.
      int before = 0;
      int inside = 0;
      for (int k : removed) {
        if (k < f.firstColumn) ++before;
        else if (k <= f.lastColumn) ++inside;
      }
      // A cell on just the removed column cannot shrink to nothing. It keeps its index, less the
      // removals before it, which is now the index of the column that took its own in.
      if (f.firstColumn == f.lastColumn && inside == 1) {
        inside = 0;
        absorbed[j] = true;  // its column went into the next one
      }
      if (before == 0 && inside == 0) continue;
      const int first = f.firstColumn - before;
      if (first >= 0 && first < newCount) f.firstColumn = first;
      const int lastColumn = f.lastColumn - before - inside;
      if (lastColumn >= 0 && lastColumn >= f.firstColumn) f.lastColumn = lastColumn;
    }
    // Must follow the renumbering of the whole row, since it finds cells on the same place by
    // comparing their new first columns.
    DropAbsorbedEmptyCells(*row, absorbed);
  }
  // Erasing from the back keeps the smaller indexes still to be erased valid.
  for (size_t k = removed.size(); k-- > 0;) {
    columns.erase(columns.begin() + removed[k]);
  }
  removedColumns.insert(removedColumns.end(), removed.begin(), removed.end());
}

void CGRDXSheet::DropAbsorbedEmptyCells(CGRDXSheetRow& row, const std::vector<bool>& absorbed) {
  // An empty cell whose narrow column went into the next one now stands on
  // the next cell's column; the writer keeps the first content of a place,
  // so it would hide the next cell's text. It gives way, handing over its
  // left line.
  std::vector<CGRDXSheetCellPtr> kept;
  kept.reserve(row.cells.size());
  for (size_t j = 0; j < row.cells.size(); ++j) {
    const CGRDXSheetCellPtr& cell = row.cells[j];
    const bool hasNext = j + 1 < row.cells.size();
    if (absorbed[j] && hasNext) {
      CGRDXCellFormat& f = cell->format;
      CGRDXSheetCell& nextCell = *row.cells[j + 1];
      CGRDXCellFormat& next = nextCell.format;
      const bool ownText = !cell->GetText().empty();
      // The cell gives way only to a neighbour that has text and starts on the same column;
      // otherwise both stay. Going left to right lets a line handed over here be passed on again
      // if the neighbour gives way too.
      if (next.firstColumn == f.firstColumn && !nextCell.GetText().empty()) {
        if (next.lines[kCellLeft].present == 0) next.lines[kCellLeft] = f.lines[kCellLeft];
        if (f.firstColumn >= 0 && f.lastColumn >= 0 && row.cellCount > 0) --row.cellCount;
        // A narrow cell with text of its own (a ruling drawn through a
        // label) puts its text in front of the next one's: one place
        // holds one text, and neither may be lost.
        if (ownText && cell->textLine != nullptr && nextCell.textLine != nullptr) {
          cell->textLine->Merge(*nextCell.textLine);
          nextCell.textLine = cell->textLine;
          next.kind = nextCell.textLine->DetectKind();
          next.horizontalAlign = 1;
        }
        continue;
      }
    }
    kept.push_back(cell);
  }
  row.cells.swap(kept);
}

void CGRDXSheet::CollectRowTexts(int bandTop, int bandBottom, std::vector<std::u16string>& out) const {
  const CFuzzyFloat t = static_cast<float>(bandTop);
  const CFuzzyFloat b = static_cast<float>(bandBottom);
  for (const CGRDXSheetRowPtr& row : rows) {
    // Only rows wholly within the band count; one that crosses its edge is left out.
    if (row->top < t || row->bottom > b) continue;
    for (const CGRDXSheetCellPtr& cell : row->cells) {
      std::u16string text = cell->GetText();
      if (!text.empty()) out.push_back(std::move(text));
    }
  }
}

void CGRDXSheet::CollectPictures(std::vector<std::string>& out) const {
  for (const CGRDXPicturePtr& picture : pictures) {
    if (!picture->fileName.empty()) out.push_back(picture->fileName);  // a measured picture has no file
  }
}

void CGRDXSheet::MeasureContentHeight() {
  // These starting values lose to any real picture edge and, with no images or pictures, make both
  // tests at the end fail. With rows from 100 to 500 and a picture from 40 to 560, the height
  // grows by 60 above and 60 below.
  CFuzzyFloat top = 9999.9f;
  CFuzzyFloat bottom = 0.0f;
  for (const CGRDXImagePtr& image : images) {
    top = FuzzyMin(top, image->top);
    bottom = FuzzyMax(bottom, image->bottom);
  }
  for (const CGRDXPicturePtr& picture : pictures) {
    top = FuzzyMin(top, picture->top);
    bottom = FuzzyMax(bottom, picture->bottom);
  }
  if (rows.empty()) {
    contentHeight = bottom - top;
    return;
  }
  if (rows.front()->top > top) contentHeight += rows.front()->top - top;
  if (rows.back()->bottom < bottom) contentHeight += bottom - rows.back()->bottom;
}

void CGRDXSheet::MeasureContentWidth() {
  if (columns.empty()) {
    contentWidth = 0.0f;
    return;
  }
  CFuzzyFloat left = columns.front()->GetLeft();
  for (const CGRDXSheetColumnPtr& column : columns) {
    if (column->pad != 0) contentWidth += CFuzzyFloat(kPadWidth);
  }
  // The right edge comes from the summed width, not the last column, because narrow columns were
  // counted wider and pads were added. From left 50 with width 402, right is 452; a picture from
  // 30 to 480 makes the width 450.
  CFuzzyFloat right = left + contentWidth;
  for (const CGRDXImagePtr& image : images) {
    left = FuzzyMin(left, image->left);
    right = FuzzyMax(right, image->right);
  }
  for (const CGRDXPicturePtr& picture : pictures) {
    left = FuzzyMin(left, picture->left);
    right = FuzzyMax(right, picture->right);
  }
  contentWidth = right - left;
}

void CGRDXSheet::ChoosePaperSize(PageSize& page) {
  leftMargin = secondMargin = topMargin = fourthMargin = 0.0f;
  MeasureContentHeight();
  MeasureContentWidth();
  page.landscape = page.width > page.height ? 1 : 0;
  CFuzzyFloat w = FuzzyMax(static_cast<float>(page.width), contentWidth);
  CFuzzyFloat h = FuzzyMax(static_cast<float>(page.height), contentHeight);
  // The table lists upright sizes, so a landscape page is turned before the search. A page 842 by
  // 595 whose content fits on it is looked up as 595 by 842 and gets entry 2.
  if (page.landscape != 0) std::swap(w, h);
  paperSize = 4;
  for (const PaperEntry& entry : kPaperTable) {
    const CFuzzyFloat ew = std::trunc(entry.width);
    const CFuzzyFloat eh = std::trunc(entry.height);
    if (!(ew < w) && !(eh < h)) {
      paperSize = entry.index;
      break;
    }
  }

  minRowTop = minColumnLeft = minImageTop = minImageLeft = minPictureTop = minPictureLeft = kLargest;
  for (const CGRDXSheetColumnPtr& column : columns) minColumnLeft = FuzzyMin(minColumnLeft, column->GetLeft());
  for (const CGRDXSheetRowPtr& row : rows) minRowTop = FuzzyMin(minRowTop, row->top);
  for (const CGRDXImagePtr& image : images) {
    // An image with its top or left at 0 sets no minimum, so it cannot pull the margins down to 0.
    if (image->top == 0.0f || image->left == 0.0f) continue;
    minImageTop = FuzzyMin(minImageTop, image->top);
    minImageLeft = FuzzyMin(minImageLeft, image->left);
  }
  for (const CGRDXPicturePtr& picture : pictures) {
    if (picture->top == CFuzzyFloat(0.0f) || picture->left == CFuzzyFloat(0.0f)) continue;
    minPictureTop = FuzzyMin(minPictureTop, picture->top);
    minPictureLeft = FuzzyMin(minPictureLeft, picture->left);
  }
  if (!columns.empty() || !rows.empty() || !images.empty() || !pictures.empty()) {
    // A minimum still at kLargest means nothing was measured and gives 0, as does a negative one.
    // With no pictures, an image at 36 and a column at 50, the margin is 36.
    const auto margin = [](CFuzzyFloat a, CFuzzyFloat b, CFuzzyFloat c) {
      CFuzzyFloat m = std::min({a.Value(), b.Value(), c.Value()});
      if (m.Value() == kLargest || m < CFuzzyFloat(0.0f)) m = 0.0f;
      return m;
    };
    leftMargin = margin(minPictureLeft, minImageLeft, minColumnLeft);
    topMargin = margin(minPictureTop, minImageTop, minRowTop);
  }
  if (!columns.empty()) heightOffset = contentHeight;
  landscape = page.landscape;
}

void CGRDXSheet::AppendSheet(const CGRDXSheet& next) {
  // Taken before any row is added. With 100 streamed rows and 20 held here, row 0 of the next
  // sheet becomes row 120.
  const int m = streamedRows + static_cast<int>(rows.size());
  for (const CGRDXSheetRowPtr& row : next.rows) {
    for (const CGRDXSheetCellPtr& cell : row->cells) {
      CGRDXCellFormat& f = cell->format;
      if (f.firstRow == -1 && f.lastRow == -1) continue;
      f.firstRow += m;
      f.lastRow += m;
    }
    rows.push_back(row);
  }
  for (const CGRDXPicturePtr& picture : next.pictures) {
    // The picture is shared with the next sheet and moved in place, as are the images and cell
    // rows, so a sheet can be appended only once.
    picture->top += heightOffset;
    picture->bottom += heightOffset;
    pictures.push_back(picture);
  }
  for (const CGRDXImagePtr& image : next.images) {
    image->top += heightOffset.Value();
    image->bottom += heightOffset.Value();
    images.push_back(image);
  }
  headerSpans = next.headerSpans;
  headerLines = next.headerLines;
  for (size_t i = 0; i < columns.size() && i < next.columns.size(); ++i) {
    if (columns[i]->pad == 0) columns[i]->pad = next.columns[i]->pad;
  }
}

bool CGRDXSheet::HasSameColumns(const CGRDXSheet& next) const {
  // Two sheets without columns do not count as the same.
  if (columns.size() != next.columns.size() || columns.empty()) return false;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i]->DiffersFrom(*next.columns[i])) return false;
  }
  return true;
}
