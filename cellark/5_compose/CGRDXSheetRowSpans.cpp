// Labels of a ruled table that stand for several rows: a cell whose side
// rules run through two or more rows while the rules between those rows stop
// at its edges, as an office suite draws a cell merged down a column. The
// text becomes one merged cell over the rows its rules enclose, and a row
// that held nothing but that text (it stood between the rows it names) goes.

#include <algorithm>
#include <optional>

#include "5_compose/CGRDXSheet.h"

namespace {

// The writer's cells of a row: the first cellCount.
size_t WrittenCells(const CGRDXSheetRow& row) {
  return std::min(row.cells.size(), static_cast<size_t>(std::max(row.cellCount, 0)));
}

bool SameColumns(const CGRDXSheetCell& a, const CGRDXSheetCell& b) {
  return a.format.firstColumn == b.format.firstColumn && a.format.lastColumn == b.format.lastColumn;
}

// What each row adds to the content height less than its height.
constexpr float kRowMargin = 2.0f;

bool Boxed(const CGRDXSheetCell& cell) { return cell.LinePresent(kCellLeft) && cell.LinePresent(kCellRight); }

// The cell of row that covers exactly the columns of like, when it is an
// empty cell ruled at both sides; its index.
std::optional<size_t> EmptyPartner(const CGRDXSheetRow& row, const CGRDXSheetCell& like) {
  const size_t count = WrittenCells(row);
  for (size_t i = 0; i < count; ++i) {
    const CGRDXSheetCell& cell = *row.cells[i];
    const bool overlaps = cell.format.lastColumn >= like.format.firstColumn &&
                          cell.format.firstColumn <= like.format.lastColumn;
    if (!overlaps) continue;
    if (!SameColumns(cell, like) || !Boxed(cell) || !cell.GetText().empty()) return std::nullopt;
    return i;
  }
  return std::nullopt;
}

// Whether a rule separates rows r and r + 1 beside the label's columns:
// without one the table has no ruled rows to merge over.
bool RuledApartBeside(const CGRDXSheetRow& upper, const CGRDXSheetRow& lower, const CGRDXSheetCell& label) {
  const auto beside = [&](const CGRDXSheetCell& cell) { return !SameColumns(cell, label); };
  for (size_t i = 0; i < WrittenCells(upper); ++i) {
    if (beside(*upper.cells[i]) && upper.cells[i]->LinePresent(kCellBottom)) return true;
  }
  for (size_t i = 0; i < WrittenCells(lower); ++i) {
    if (beside(*lower.cells[i]) && lower.cells[i]->LinePresent(kCellTop)) return true;
  }
  return false;
}

struct RowSpan {
  size_t labelRow = 0;
  size_t first = 0;
  size_t last = 0;
  CGRDXSheetCellPtr label;
  std::vector<CGRDXSheetCellPtr> cells;  // each row's cell from first; the label on its own row
};

// The rows the label's rules enclose, when they are more than its own.
std::optional<RowSpan> FindSpan(const CSheetRowList& rows, size_t r, size_t index) {
  const CGRDXSheetCellPtr& labelPtr = rows[r]->cells[index];
  const CGRDXSheetCell& label = *labelPtr;
  RowSpan span{r, r, r, labelPtr, {}};
  std::vector<CGRDXSheetCellPtr> above;
  bool closed = label.LinePresent(kCellTop);
  while (!closed && span.first > 0) {
    const CGRDXSheetRow& row = *rows[span.first - 1];
    const std::optional<size_t> partner = EmptyPartner(row, label);
    if (!partner || row.cells[*partner]->LinePresent(kCellBottom)) return std::nullopt;
    --span.first;
    above.push_back(row.cells[*partner]);
    closed = row.cells[*partner]->LinePresent(kCellTop);
  }
  if (!closed) return std::nullopt;
  std::vector<CGRDXSheetCellPtr> below;
  closed = label.LinePresent(kCellBottom);
  while (!closed && span.last + 1 < rows.size()) {
    const CGRDXSheetRow& row = *rows[span.last + 1];
    const std::optional<size_t> partner = EmptyPartner(row, label);
    if (!partner || row.cells[*partner]->LinePresent(kCellTop)) return std::nullopt;
    ++span.last;
    below.push_back(row.cells[*partner]);
    closed = row.cells[*partner]->LinePresent(kCellBottom);
  }
  if (!closed || span.first == span.last) return std::nullopt;
  bool ruledRows = false;
  for (size_t k = span.first; k < span.last && !ruledRows; ++k) {
    ruledRows = RuledApartBeside(*rows[k], *rows[k + 1], label);
  }
  if (!ruledRows) return std::nullopt;
  span.cells.assign(above.rbegin(), above.rend());
  span.cells.push_back(labelPtr);
  span.cells.insert(span.cells.end(), below.begin(), below.end());
  return span;
}

bool HoldsText(const CGRDXSheetRow& row) {
  for (size_t i = 0; i < WrittenCells(row); ++i) {
    if (!row.cells[i]->GetText().empty()) return true;
  }
  return false;
}

}  // namespace

void CGRDXSheet::MergeRuledRowSpans() {
  // Header areas get rows of their own making; their cells keep to one row.
  if (headerDefinitionFlag != 0) return;
  std::vector<RowSpan> spans;
  for (size_t r = 0; r < rows.size(); ++r) {
    const CGRDXSheetRow& row = *rows[r];
    for (size_t i = 0; i < WrittenCells(row); ++i) {
      const CGRDXSheetCell& cell = *row.cells[i];
      if (cell.GetText().empty() || !Boxed(cell) || cell.format.firstColumn < 0) continue;
      if (cell.LinePresent(kCellTop) && cell.LinePresent(kCellBottom)) continue;
      // Spans cannot meet: each other row of one holds an empty cell there.
      if (std::optional<RowSpan> span = FindSpan(rows, r, i)) spans.push_back(std::move(*span));
    }
  }
  if (spans.empty()) return;

  struct Placed {
    CGRDXSheetCellPtr label;
    std::vector<CGRDXSheetRow*> covered;
  };
  std::vector<Placed> placed;
  std::vector<CGRDXSheetRow*> emptied;
  for (const RowSpan& span : spans) {
    CGRDXSheetCell& label = *span.label;
    label.format.lines[kCellTop] = span.cells.front()->format.lines[kCellTop];
    label.format.lines[kCellBottom] = span.cells.back()->format.lines[kCellBottom];
    Placed done{span.label, {}};
    // The label takes the place of the first row's cell; the others go.
    for (size_t k = span.first; k <= span.last; ++k) {
      CGRDXSheetRow& row = *rows[k];
      CGRDXSheetCell* gone = span.cells[k - span.first].get();
      const auto at = std::find_if(row.cells.begin(), row.cells.end(),
                                   [&](const CGRDXSheetCellPtr& cell) { return cell.get() == gone; });
      if (at == row.cells.end()) continue;
      if (k == span.first) {
        *at = span.label;
      } else {
        row.cells.erase(at);
        --row.cellCount;
      }
      done.covered.push_back(&row);
    }
    placed.push_back(std::move(done));
  }
  // A label row goes only once every label has moved: it may be the first
  // row of another label's span, which puts that label into it.
  for (const RowSpan& span : spans) {
    CGRDXSheetRow* labelRow = rows[span.labelRow].get();
    if (span.labelRow == span.first || HoldsText(*labelRow)) continue;
    if (std::find(emptied.begin(), emptied.end(), labelRow) == emptied.end()) emptied.push_back(labelRow);
  }

  if (!emptied.empty()) {
    CSheetRowList kept;
    kept.reserve(rows.size());
    for (const CGRDXSheetRowPtr& row : rows) {
      if (std::find(emptied.begin(), emptied.end(), row.get()) != emptied.end()) {
        contentHeight -= row->height - CFuzzyFloat(kRowMargin);
        continue;
      }
      kept.push_back(row);
    }
    rows.swap(kept);
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const CGRDXSheetCellPtr& cell : rows[i]->cells) {
      cell->format.firstRow = static_cast<int>(i);
      cell->format.lastRow = static_cast<int>(i);
    }
  }
  // Each label runs down to the last of its rows that stayed.
  for (const Placed& done : placed) {
    int last = done.label->format.firstRow;
    for (size_t i = 0; i < rows.size(); ++i) {
      const bool covered = std::find(done.covered.begin(), done.covered.end(), rows[i].get()) != done.covered.end();
      if (covered && std::find(emptied.begin(), emptied.end(), rows[i].get()) == emptied.end()) {
        last = std::max(last, static_cast<int>(i));
      }
    }
    done.label->format.lastRow = last;
  }
}
