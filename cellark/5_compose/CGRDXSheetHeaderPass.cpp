// The final pass of a sheet with a table-header definition: every header
// area gets the rows its plan asks for (filler rows of a fixed height), and
// the header bands of all pages are made as tall as the tallest.

#include <algorithm>
#include <utility>

#include "5_compose/CGRDXSheet.h"

namespace {

// What the per-row step changes in the rows, put back unless the pass
// completes: a failed pass leaves the rows as they were.
class RowRestorer {
 public:
  explicit RowRestorer(const CSheetRowList& rows) {
    saved_.reserve(rows.size());
    for (const CGRDXSheetRowPtr& row : rows) {
      Saved saved{row, row->top, row->bottom, row->height, row->groupBelow, {}};
      saved.bottoms.reserve(row->cells.size());
      for (const CGRDXSheetCellPtr& cell : row->cells) saved.bottoms.push_back(cell->format.lines[kCellBottom]);
      saved_.push_back(std::move(saved));
    }
  }
  RowRestorer(const RowRestorer&) = delete;
  RowRestorer& operator=(const RowRestorer&) = delete;
  ~RowRestorer() {
    if (kept_) return;
    for (const Saved& saved : saved_) {
      CGRDXSheetRow& row = *saved.row;
      row.SetBand(saved.top, saved.bottom);
      row.SetHeight(saved.height);
      row.groupBelow = saved.groupBelow;
      for (size_t i = 0; i < row.cells.size() && i < saved.bottoms.size(); ++i) {
        row.cells[i]->format.lines[kCellBottom] = saved.bottoms[i];
      }
    }
  }
  void Keep() { kept_ = true; }

 private:
  struct Saved {
    CGRDXSheetRowPtr row;
    CFuzzyFloat top;
    CFuzzyFloat bottom;
    CFuzzyFloat height;
    int groupBelow;
    std::vector<CGRDXCellLine> bottoms;
  };
  std::vector<Saved> saved_;
  bool kept_ = false;
};

// The planned area of a page that starts at y, or null.
const CPlannedArea* AreaStartingAt(const CPlannedAreas& areas, CFuzzyFloat y) {
  const float reach = 2.0f * CFuzzyFloat::kTolerance;
  for (auto it = areas.lower_bound(y.Value() - reach); it != areas.end() && it->first <= y.Value() + reach; ++it) {
    if (CFuzzyFloat(it->first) == y) return &it->second;
  }
  return nullptr;
}

// Line group n (1-based) of a page's groups, null for 0 or beyond them.
const CGRDXLineGroup* GroupAt(const CLineGroupList* groups, int n) {
  if (groups == nullptr || n <= 0 || static_cast<size_t>(n) > groups->size()) return nullptr;
  return (*groups)[static_cast<size_t>(n) - 1].get();
}

}  // namespace

bool CGRDXSheet::FinishSheet() {
  // Only sheets of a definition that asks for it have header areas to lay out.
  const bool applies = headerDefinitionFlag != 0 && headerDefinition && (headerDefinition->options & 1) != 0;
  bool done = false;
  if (applies && PlanHeaderAreas(headerSpans, pendingAreas)) {
    RowRestorer restorer(rows);
    bool ok = true;
    for (size_t i = 0; ok && i < rows.size(); ++i) ok = LayOutHeaderRow(i);
    if (ok) {
      restorer.Keep();
      ReassembleRows();
      EqualiseHeaderBands();
      done = true;
    }
  }
  ResetHeaderPass();
  return done;
}

void CGRDXSheet::ResetHeaderPass() {
  headerSpans.clear();
  fillerRowHeight = 0.0f;
  openArea = COpenHeaderArea{};
  runningShift = 0.0f;
  areaOpen = 0;
  fillerHeights = 0;
  appendedRows = 0;
  for (auto& entry : headerRows) entry.second = CHeaderRowRecord{};
  for (auto& entry : headerLines) entry.second.clear();
  for (auto& entry : pendingAreas) entry.second.clear();
}

bool CGRDXSheet::LayOutHeaderRow(size_t index) {
  CGRDXSheetRow& row = *rows[index];
  const auto page = pendingAreas.find(row.pageNumber);
  if (page == pendingAreas.end()) return false;
  const CFuzzyFloat heightBefore = row.height;
  const CFuzzyFloat bottomBefore = row.bottom;
  const CFuzzyFloat top = row.top + CFuzzyFloat(runningShift);
  const CFuzzyFloat filler(fillerRowHeight);
  const auto fillerHigh = [&] {
    row.SetBand(top, top + filler);
    row.SetHeight(filler);
  };
  const int key = static_cast<int>(index);

  if (const CPlannedArea* area = AreaStartingAt(page->second, row.top)) {
    fillerHigh();
    if (area->planned > area->rows) {
      openArea = COpenHeaderArea{area->endY, area->rows, area->planned};
      areaOpen = 1;
      if (area->rows == 1) {
        // A one-row area grows below its row, and its bottom line goes
        // down to the last filler row.
        CSheetRowList& after = headerRows[key].after;
        after = MakeFillerRows(row, area->planned - area->rows, row.bottom, true);
        appendedRows += static_cast<int>(after.size());
        row.groupBelow = 0;
        for (const CGRDXSheetCellPtr& cell : row.cells) cell->format.lines[kCellBottom] = CGRDXCellLine{};
        areaOpen = 0;
      }
    } else {
      fillerHeights = 1;
    }
  } else if (areaOpen != 0) {
    const CFuzzyFloat end(openArea.endY);
    if (bottomBefore == end) {
      // The filler rows go before the area's last row, which keeps the
      // area's bottom line.
      CSheetRowList& before = headerRows[key].before;
      before = MakeFillerRows(row, openArea.planned - openArea.rows, top, false);
      appendedRows += static_cast<int>(before.size());
      areaOpen = 0;
    } else if (bottomBefore > end) {
      return false;
    }
    fillerHigh();
  } else if (fillerHeights != 0) {
    fillerHigh();
  } else {
    row.SetBand(top, row.bottom + CFuzzyFloat(runningShift));
  }
  runningShift += fillerRowHeight - heightBefore.Value();
  return true;
}

CSheetRowList CGRDXSheet::MakeFillerRows(const CGRDXSheetRow& row, int count, CFuzzyFloat top,
                                         bool takeBottom) const {
  CSheetRowList fillers;
  // The plan keeps an area's filler rows bounded; so does this.
  count = std::clamp(count, 0, kMaxPlannedRows);
  const auto lines = headerLines.find(row.pageNumber);
  const CLineGroupList* groups = lines != headerLines.end() ? &lines->second : nullptr;
  const CFuzzyFloat filler(fillerRowHeight);
  CFuzzyFloat y = top;
  for (int i = 0; i < count; ++i) {
    CGRDXSheetRowPtr made = std::make_shared<CGRDXSheetRow>();
    made->SetBand(y, y + filler);
    made->SetHeight(filler);
    made->pageNumber = row.pageNumber;
    made->headerDefinition = row.headerDefinition;
    made->cellLayout = row.cellLayout;
    if (takeBottom && i + 1 == count) made->groupBelow = row.groupBelow;
    (void)made->BuildRulingCells(verticalRulings, GroupAt(groups, made->groupAbove), GroupAt(groups, made->groupBelow),
                                 columns);
    fillers.push_back(made);
    y = y + filler;
  }
  return fillers;
}

void CGRDXSheet::ReassembleRows() {
  CSheetRowList rebuilt;
  rebuilt.reserve(rows.size() + static_cast<size_t>(std::max(appendedRows, 0)));
  int bandCount = 0;
  int running = 0;
  const auto take = [&](const CGRDXSheetRowPtr& row) {
    if ((row->headerBandMark & kBandFirst) != 0) bandCount = 0;
    ++bandCount;
    ++running;
    if ((row->headerBandMark & kBandLast) != 0) {
      headerBands.emplace_back(running, bandCount);
      largestHeaderBand = std::max(largestHeaderBand, bandCount);
    }
    rebuilt.push_back(row);
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto record = headerRows.find(static_cast<int>(i));
    if (record != headerRows.end()) {
      for (const CGRDXSheetRowPtr& filler : record->second.before) take(filler);
    }
    take(rows[i]);
    if (record != headerRows.end()) {
      for (const CGRDXSheetRowPtr& filler : record->second.after) take(filler);
    }
  }
  rows.swap(rebuilt);
  NumberCellRows();
}

void CGRDXSheet::EqualiseHeaderBands() {
  if (headerBands.empty()) return;
  CSheetRowList equalised;
  equalised.reserve(rows.size());
  size_t band = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    equalised.push_back(rows[i]);
    // Bands end at strictly rising row numbers, each after its own row.
    for (; band < headerBands.size() && headerBands[band].first <= static_cast<int>(i) + 1; ++band) {
      if (headerBands[band].first != static_cast<int>(i) + 1) continue;
      const int missing = largestHeaderBand - headerBands[band].second;
      for (int k = 0; k < missing; ++k) {
        // The last new row copies the row after the band, the others the
        // row before them.
        const bool last = k + 1 == missing;
        const CGRDXSheetRowPtr& from = last && i + 1 < rows.size() ? rows[i + 1] : equalised.back();
        CGRDXSheetRowPtr made = std::make_shared<CGRDXSheetRow>();
        made->CopyFrom(*from);
        equalised.push_back(made);
      }
    }
  }
  rows.swap(equalised);
  NumberCellRows();
}

void CGRDXSheet::NumberCellRows() {
  for (size_t i = 0; i < rows.size(); ++i) {
    for (const CGRDXSheetCellPtr& cell : rows[i]->cells) {
      cell->format.firstRow = static_cast<int>(i);
      cell->format.lastRow = static_cast<int>(i);
    }
  }
}
