#include "5_compose/CGRDXSheetRow.h"

#include <algorithm>
#include <vector>

#include "3_analysis/CGRDXFilledRect.h"

namespace {

constexpr int kPatternFamily = 11;
constexpr float kSpanReach = 3.0f;
constexpr float kFillShare = 0.6f;
constexpr float kFillWiden = 3.0f;

// The vertical alignment of a text whose first run stands at y.
int VerticalAlignment(const CGRDXSheetRow& row, const CGRDXSheetCell& cell) {
  if (!cell.textLine || cell.textLine->Runs().empty()) return 0;
  const CGRDXTextRun& run = *cell.textLine->Runs().front();
  if (run.IsVertical()) return 0;
  const CFuzzyFloat h = row.bottom - row.top;
  const CFuzzyFloat y = run.Y();
  if (y < row.top + h / 5.0f) return 1;
  if (y > row.bottom - h / 4.0f) return 2;
  return 0;
}

// A cell without a place hands what it holds to a neighbour: its text, in
// front of the neighbour's when the neighbour follows it and behind it
// otherwise, and its outer side line where the neighbour has none.
void GiveWay(CGRDXSheetCell& gone, CGRDXSheetCell& neighbour, bool neighbourFollows) {
  const int side = neighbourFollows ? kCellLeft : kCellRight;
  if (!neighbour.LinePresent(side) && gone.LinePresent(side)) neighbour.format.lines[side] = gone.format.lines[side];
  if (gone.GetText().empty()) return;
  if (!neighbour.textLine) {
    neighbour.textLine = gone.textLine;
  } else if (neighbourFollows) {
    gone.textLine->Merge(*neighbour.textLine);
    neighbour.textLine = gone.textLine;
  } else {
    neighbour.textLine->Merge(*gone.textLine);
  }
  neighbour.textLine->DetectKind();
}

}  // namespace

void CGRDXSheetRow::AddSpanningCell(int rowIndex, const CSheetColumnList& columns) {
  if (columns.empty()) return;
  CGRDXSheetCellPtr cell = std::make_shared<CGRDXSheetCell>();
  cell->SetText(columns.front()->GetLeft(), columns.back()->GetRight());
  cell->format.firstColumn = 0;
  cell->format.lastColumn = static_cast<int>(columns.size()) - 1;
  cell->format.firstRow = rowIndex;
  cell->format.lastRow = rowIndex;
  cells.push_back(cell);
  ++cellCount;
}

void CGRDXSheetRow::ApplyRulings(int rowIndex, const RulingMap& slanted, const RulingMap& rectangles,
                                 const CSheetColumnList& columns) {
  const int columnCount = static_cast<int>(columns.size());
  // Whether a slanted ruling runs from the row's top to its bottom, and
  // whether a rectangle covers enough of the row's height, does not depend
  // on the cell: both are sorted out once for the row, in map order (the
  // first that fits a cell wins), and each cell tests only these.
  std::vector<const CGRDXRuling*> spanning;
  std::vector<const CGRDXFilledRect*> covering;
  if (!cells.empty()) {
    for (const auto& entry : slanted) {
      const auto* ruling = dynamic_cast<const CGRDXRuling*>(entry.second.get());
      if (ruling == nullptr) continue;
      if (!(FuzzyAbs(CFuzzyFloat(ruling->Y1()) - top) < CFuzzyFloat(kSpanReach)) ||
          !(FuzzyAbs(CFuzzyFloat(ruling->Y2()) - bottom) < CFuzzyFloat(kSpanReach))) {
        continue;
      }
      spanning.push_back(ruling);
    }
    for (const auto& entry : rectangles) {
      const auto* rect = dynamic_cast<const CGRDXFilledRect*>(entry.second.get());
      if (rect == nullptr) continue;
      const CFuzzyFloat t = FuzzyMax(rect->Y1(), top);
      const CFuzzyFloat b = FuzzyMin(rect->y2, bottom);
      if (!(b - t > height * CFuzzyFloat(kFillShare))) continue;
      covering.push_back(rect);
    }
  }
  int c = 0;
  int previousLast = -1;  // the last column of the last cell that found one
  std::vector<CGRDXSheetCellPtr> placed;
  placed.reserve(cells.size());
  std::vector<CGRDXSheetCellPtr> homeless;  // cells without a column, since the last placed one
  for (size_t j = 0; j < cells.size(); ++j) {
    CGRDXSheetCell& cell = *cells[j];
    CGRDXCellFormat& format = cell.format;
    format.firstRow = rowIndex;
    format.lastRow = rowIndex;
    const CFuzzyFloat cellLeft = cell.GetLeft();
    const CFuzzyFloat cellRight = cell.GetRight();

    // A slanted ruling that runs from the row's top to its bottom through the cell.
    for (const CGRDXRuling* ruling : spanning) {
      const float minX = std::min(ruling->X1(), ruling->X2());
      const float maxX = std::max(ruling->X1(), ruling->X2());
      if (CFuzzyFloat(maxX) < cellLeft) continue;
      if (CFuzzyFloat(minX) > cellRight) break;
      const int side = CFuzzyFloat(ruling->X1()) > CFuzzyFloat(ruling->X2()) ? kCellUp : kCellDown;
      format.lines[side].CopyFrom(*ruling);
      break;
    }

    // The fill of a rectangle that covers most of the row around the cell.
    for (const CGRDXFilledRect* rect : covering) {
      const float minX = std::min(rect->X1(), rect->x2);
      const float maxX = std::max(rect->X1(), rect->x2);
      if (!(cellLeft > CFuzzyFloat(minX - kFillWiden) && cellRight < CFuzzyFloat(maxX + kFillWiden))) continue;
      const CFuzzyFloat overlap = FuzzyMin(maxX, cellRight) - FuzzyMax(minX, cellLeft);
      if (overlap > (cellRight - cellLeft) / 2.0f && rect->color.family != kPatternFamily) {
        format.fillColor = rect->color;
        format.fillFlag = 1;
      }
      break;
    }

    // The columns the cell covers.
    while (c < columnCount) {
      const CGRDXSheetColumn& column = *columns[static_cast<size_t>(c)];
      if (cell.CoversColumn(column)) {
        cell.SetColumn(c);
      } else if (cellLeft > column.GetLeft()) {
        // the cell starts further right
      } else {
        break;
      }
      ++c;
    }
    if (format.lastColumn < 0) {
      // A cell that covers no column has no place of its own: written, it
      // would take its neighbour's place and push the row's last cell out.
      format.firstColumn = -1;
      homeless.push_back(cells[j]);
      continue;
    }
    if (previousLast >= 0 && previousLast + 1 < columnCount) format.firstColumn = previousLast + 1;
    previousLast = format.lastColumn;
    for (const CGRDXSheetCellPtr& gone : homeless) GiveWay(*gone, cell, true);
    homeless.clear();
    placed.push_back(cells[j]);
  }
  if (columnCount == 0) {
    // Without columns no cell has a place: the row writes nothing.
    cellCount = 0;
  } else {
    if (!homeless.empty() && !placed.empty()) {
      for (const CGRDXSheetCellPtr& gone : homeless) GiveWay(*gone, *placed.back(), false);
    } else if (!homeless.empty()) {
      // No cell of the row found a column: the first keeps the texts, on
      // the column its left edge stands in.
      CGRDXSheetCell& keeper = *homeless.front();
      int k = 0;
      while (k + 1 < columnCount && !(keeper.GetLeft() < columns[static_cast<size_t>(k)]->GetRight())) ++k;
      keeper.SetColumn(k);
      for (size_t i = 1; i < homeless.size(); ++i) GiveWay(*homeless[i], keeper, false);
      placed.push_back(homeless.front());
    }
    cells.swap(placed);
    // Every cell left has a place: the writer writes them all.
    cellCount = static_cast<int>(cells.size());
  }

  for (const CGRDXSheetCellPtr& placedCell : cells) {
    CGRDXSheetCell& cell = *placedCell;
    CGRDXCellFormat& format = cell.format;
    cell.cellLayout = cellLayout;
    CGRDXTextLine* line = cell.textLine.get();
    const bool hasRuns = line != nullptr && !line->Runs().empty();
    if (line != nullptr) {
      line->TurnUpwardText();
      if (hasRuns && line->Kind() == 0) line->DetectKind();
      format.kind = hasRuns ? line->Kind() : 0;
    }
    format.verticalAlign = VerticalAlignment(*this, cell);
    if (!hasRuns) {
      format.horizontalAlign = 0;
    } else if (cellLayout != 0) {
      format.horizontalAlign = format.kind == 2 ? 3 : 1;
    } else {
      format.horizontalAlign = format.kind == 2 || format.kind == 3 ? 3 : 1;
    }
    if (hasRuns) format.fontRun = 0;
    if (cell.full != 0 && format.firstColumn >= 0 && format.firstColumn < columnCount) {
      columns[static_cast<size_t>(format.firstColumn)]->pad = 1;
    }
  }
}

void CGRDXSheetRow::CopyFrom(const CGRDXSheetRow& other) {
  height = other.height;
  cellCount = other.cellCount;
  cells.clear();
  for (const CGRDXSheetCellPtr& from : other.cells) {
    CGRDXSheetCellPtr cell = std::make_shared<CGRDXSheetCell>();
    cell->format = from->format;
    cell->ClearTopBottom();
    cell->format.fontRun = -1;
    cell->format.fillFlag = 0;
    cell->format.kind = 0;
    cell->ownLeft = CGRDXSheetCell::kUnset;
    cell->ownRight = CGRDXSheetCell::kUnset;
    cells.push_back(cell);
  }
}

int CGRDXSheetRow::FindColumnByRight(const CSheetColumnList& columns, CFuzzyFloat x) {
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i]->GetRight() == x) return static_cast<int>(i);
  }
  return 0;
}

CGRDXTextBlock* CGRDXSheetRow::BlockOf(const CTextBlockList& blocks) const {
  if (blockNumber <= 0 || static_cast<size_t>(blockNumber) > blocks.size()) return nullptr;
  CGRDXTextBlock* block = blocks[static_cast<size_t>(blockNumber) - 1].get();
  if (block != nullptr && block->Number() == blockNumber) return block;
  for (const CTextBlockPtr& b : blocks) {
    if (b->Number() == blockNumber) return b.get();
  }
  return block;
}

int CGRDXSheetRow::CountBlockLines(const CTextBlockList& blocks) const {
  const CGRDXTextBlock* block = BlockOf(blocks);
  return block != nullptr ? static_cast<int>(block->Lines().size()) : 0;
}
