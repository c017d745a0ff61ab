/*
 * Turns one page's composed material into a worksheet model. The page's text blocks and line
 * groups are walked in vertical order to cut row bands, each band gets its cells from the rulings
 * and texts, and the cell edges are gathered into the column boundaries of the sheet. The order is
 * fixed: cells need the rows, and columns need the cells. In header mode the definition also
 * decides which bands are left out and which header spans are recorded, and those spans carry over
 * to pages that continue the same definition.
 */
#include "5_compose/CGRDXGridComposer.h"

#include <algorithm>
#include <cmath>

#include "5_compose/grid_tolerance.h"

namespace {

// A block without runs, such as one emptied in header mode, counts as horizontal.
bool BlockIsHorizontal(const CGRDXTextBlock& block) {
  return block.Runs().empty() || !block.Runs().front()->IsVertical();
}

}  // namespace

CGRDXGridComposer::~CGRDXGridComposer() { sheet.reset(); }

CGRDXSheetPtr CGRDXGridComposer::BuildSheet() {
  CGRDXSheetPtr built = std::make_shared<CGRDXSheet>();
  // A page that starts a definition starts its header records afresh; the
  // pages that continue it keep adding to them.
  const bool headerLayout = headerMode != 0 && (definition.options & 1) != 0;
  if (headerLayout && sameDefinition == 0) {
    headerSpans.clear();
    headerLines.clear();
  }
  // Set before the cells are built, because BuildRowCells and CloseOpenCells reach the rows
  // through this member.
  sheet = built;
  built->SetRows(BuildRowBands(), headerMode != 0, definition);

  CColumnBoundaryMap boundaries;
  BuildRowCells(boundaries);
  // The first entry for a page wins: composing the same page number again leaves its stored line
  // groups as they are.
  if (pageNumber > 0 && headerLayout) headerLines.try_emplace(pageNumber, lineGroups);

  built->verticalRulings = verticalRulings;
  built->headerDefinitionFlag = headerMode;
  built->SetColumns(boundaries);
  built->MarkFullCells();
  built->cellLayout = cellLayout;
  built->ApplyRulings(slantedRulings, rectangles);
  built->MergeNarrowColumns();
  built->MergeRuledRowSpans();

  built->pictures = pictures;
  built->images = images;
  if (textBoxes != 0) {
    for (const CTextBlockList& list : textBoxList) {
      built->textBoxes.insert(built->textBoxes.end(), list.begin(), list.end());
    }
  }
  built->pageHeaderText = headerText;
  built->pageFooterText = footerText;
  built->noPictures = noPictures;
  built->textBoxesFlag = textBoxes;
  built->headerSpans = headerSpans;
  if (!headerLines.empty()) built->headerLines = headerLines;
  // ApplyHeaderDefinition appends to these texts, so without the clearing the next page would
  // start with this page's header and footer.
  headerText.clear();
  footerText.clear();
  return built;
}

// ---- row bands ----

void CGRDXGridComposer::TakeBlock(BandState& state, CGRDXTextBlock& block) {
  // Overwrites what the state held of the previous block, so that block's row has to be emitted
  // first.
  state.block = block.GetIndex();
  state.size = block.LargestSize();
  state.bandLeft = block.BandLeft();
  state.bandRight = block.BandRight();
  state.bandFlag = 0;
  if (block.BandFlag() != 0) {
    state.bandFlag = 1;
    // The band is tested at the block's vertical middle.
    const CFuzzyFloat middle = CFuzzyFloat(block.GetY()) - CFuzzyFloat(block.LargestSize() / 2.0f);
    CheckBandRulings(middle, state.bandFlag);
  }
}

// State describes the row being collected; it is emitted when the next element shows where it
// ends. With a group at 100, a block at 115, a group at 120 and blocks at 135 and 150, the rows
// are 100 to 120 between both groups, 120 to 135 under the second group, and 135 to 150 with no
// group. Two groups in a row give a row between them too.
CSheetRowList CGRDXGridComposer::BuildRowBands() {
  CSheetRowList rows;
  BandState state;
  bool first = true;
  bool previousWasBlock = false;
  for (const auto& [key, element] : elements) {
    const int kind = element->GetKind();
    const int n = element->GetIndex();
    if (kind == GRDX_KIND_TEXTBLOCK) {
      auto& block = *static_cast<CGRDXTextBlock*>(element);
      if (first) {
        state.top = CFuzzyFloat(block.GetY()) - CFuzzyFloat(block.LargestSize());
        state.bottom = block.GetY();
      } else {
        // The rule above stays the row's until a row takes it.
        if (previousWasBlock && EmitRowBand(state, rows)) {
          state.groupAbove = 0;
          state.top = state.bottom;
        }
        // Vertical text takes its bottom from the row's top plus its size and a fixed advance, not
        // from its own y.
        state.bottom = BlockIsHorizontal(block) ? CFuzzyFloat(block.GetY())
                                                : state.top + CFuzzyFloat(block.LargestSize()) +
                                                      CFuzzyFloat(kVerticalAdvance);
      }
      TakeBlock(state, block);
      previousWasBlock = true;
    } else if (kind == GRDX_KIND_LINEGROUP) {
      // Group indexes count from 1. A number outside the list is passed over without touching the
      // state, so it can't open or close a row.
      if (n <= 0 || static_cast<size_t>(n) > lineGroups.size()) continue;
      const CFuzzyFloat position = lineGroups[static_cast<size_t>(n) - 1]->GetPosition();
      if (first) {
        state.top = state.bottom = position;
        state.groupAbove = n;
      } else {
        state.bottom = position;
        state.groupBelow = n;
        EmitRowBand(state, rows);
        state.groupAbove = n;
        state.top = state.bottom;
        state.groupBelow = 0;
      }
      previousWasBlock = false;
    } else {
      continue;
    }
    first = false;
  }
  // A closing group emits its row at once, but a block waits for the next element, so a block at
  // the page's end still needs its row.
  if (previousWasBlock) EmitRowBand(state, rows);
  return rows;
}

// The band's middle decides against the table band: with a table band from 100 to 700, a row from
// 90 to 110 stays and one from 80 to 110 goes. The header areas count only on a page continuing
// the definition, and only for a row lying wholly inside one. A set skip flag turns off the test
// for its area, so those rows stay.
bool CGRDXGridComposer::IsLeftOutBand(const BandState& state) const {
  const float t = FuzzySnapZero(state.top).Value();
  const float b = FuzzySnapZero(state.bottom).Value();
  const float m = (t + b) / 2.0f;
  if (m < static_cast<float>(definition.area1.first) || m > static_cast<float>(definition.area1.second)) return true;
  if (sameDefinition == 0 || !definition.continueTables) return false;
  const auto inside = [&](const CGRDXHeaderArea& area, bool skip) {
    return area.used && !skip && static_cast<float>(area.first) <= t && b <= static_cast<float>(area.second);
  };
  return inside(definition.area2, definition.skipArea2) || inside(definition.area3, definition.skipArea3);
}

bool CGRDXGridComposer::EmitRowBand(BandState& state, CSheetRowList& rows) {
  // Header mode leaves out bands outside the definition's table band, and
  // on continued pages the header areas the definition skips. Such a band
  // counts as taken: the next band starts below it.
  if (headerMode != 0 && IsLeftOutBand(state)) return true;
  CFuzzyFloat d = state.bottom - state.top;
  const CFuzzyFloat least = state.size + CFuzzyFloat(kRowSlack);
  // Only the height grows to fit the text: the row keeps its measured top and bottom, which later
  // steps compare with rulings and areas.
  if (d < least) d = least;
  CGRDXSheetRowPtr row = std::make_shared<CGRDXSheetRow>();
  row->SetBand(state.top, state.bottom);
  row->SetHeight(d);
  row->groupBelow = state.groupBelow;
  row->groupAbove = state.groupAbove;
  row->blockNumber = state.block;
  row->pageNumber = pageNumber;
  if (state.bandFlag != 0) {
    row->bandLeft = state.bandLeft;
    row->bandRight = state.bandRight;
    row->bandFlag = 1;
  }
  rows.push_back(row);
  // Cleared so that a row between two rules does not repeat the text of the row just stored.
  state.block = 0;
  state.size = 0.0f;
  return true;
}

// Can only clear the flag. The first rectangle spanning y gives the two side positions, and a
// vertical ruling crossing y anywhere else shows that the band is divided: with a rectangle from
// 50 to 550, a ruling at 300 clears the flag. With fewer than three rulings the flag is kept
// unchecked.
void CGRDXGridComposer::CheckBandRulings(CFuzzyFloat y, uint8_t& flag) const {
  if (verticalRulings.size() < 3) return;
  float x1 = 0.0f;
  float x2 = 0.0f;
  for (const auto& entry : rectangles) {
    const CEndPointKey& key = entry.first;
    if (!(CFuzzyFloat(key.y1) > y) && !(y > CFuzzyFloat(key.y2))) {
      x1 = key.x1;
      x2 = key.x2;
      break;
    }
  }
  for (const CGRDXLinePtr& ruling : verticalRulings) {
    const CFuzzyFloat low = FuzzyMin(ruling->Y1(), ruling->Y2());
    const CFuzzyFloat high = FuzzyMax(ruling->Y1(), ruling->Y2());
    if (low > y || y > high) continue;
    const CFuzzyFloat x = ruling->GetPosition();
    if (FuzzyAbs(x - CFuzzyFloat(x1)) > CFuzzyFloat(0.0f) && FuzzyAbs(x - CFuzzyFloat(x2)) > CFuzzyFloat(0.0f)) {
      flag = 0;
      return;
    }
  }
}

// ---- cells and column boundaries ----

void CGRDXGridComposer::BuildRowCells(CColumnBoundaryMap& boundaries) {
  CSheetRowList& rows = sheet->rows;
  // Banded rows wait in the queue without cells until an unbanded row follows. The queued row with
  // the most text lines then lends its cell edges to the others and to that following row, so a
  // wide band and the row under it share columns.
  CColumnBoundaryMap local;
  CSheetRowList queue;
  bool boundaryMode = false;
  bool pending = false;
  CFuzzyFloat openLeft = kOpenLeftStart;
  CFuzzyFloat openRight = 0.0f;

  // Room is reserved for a cell per text and ruling: a row keeps only what
  // it made, as a large table holds thousands of rows to the end.
  const auto cellsOf = [&](CGRDXSheetRow& row) {
    row.BuildCells(verticalRulings, blocks, lineGroups);
    row.cells.shrink_to_fit();
  };
  const auto fromBoundaries = [&](CGRDXSheetRow& row) {
    bool ok = true;
    row.BuildCellsFromBoundaries(local, verticalRulings, blocks, lineGroups, ok, 1);
    return ok;
  };
  const auto drainQueue = [&] {
    for (const CGRDXSheetRowPtr& queued : queue) {
      if (queued->cells.empty()) cellsOf(*queued);
    }
    queue.clear();
  };

  for (size_t r = 0; r < rows.size(); ++r) {
    CGRDXSheetRow& row = *rows[r];
    row.definition = definition;
    row.headerDefinition = headerMode;
    row.SetAreaSuppression(sameDefinition != 0 && !definition.skipArea2 ? 1 : 0,
                           sameDefinition != 0 && !definition.skipArea3 ? 1 : 0);
    if (row.bandFlag != 0) {
      queue.push_back(rows[r]);
      boundaryMode = pending = true;
      // No row follows to settle the queue, so each waiting row builds its cells from its own
      // text.
      if (r + 1 == rows.size()) {
        drainQueue();
        boundaryMode = pending = false;
      }
      continue;
    }
    if (pending) {
      pending = false;
      size_t best = 0;
      int most = -1;
      for (size_t q = 0; q < queue.size(); ++q) {
        const int count = queue[q]->CountBlockLines(blocks);
        // On a tie the upper row leads, since only a larger count replaces it.
        if (count > most) {
          most = count;
          best = q;
        }
      }
      CGRDXSheetRow& leader = *queue[best];
      cellsOf(leader);
      if (leader.cells.empty()) {
        // Nothing to take boundaries from: every row keeps its own text.
        drainQueue();
        boundaryMode = false;
      } else {
        // The leader's left edge and the right edge of each cell are enough: cells 50 to 200 and
        // 200 to 400 give 50, 200 and 400.
        local.Add(Val(leader.cells.front()->GetLeft()));
        for (const CGRDXSheetCellPtr& cell : leader.cells) local.Add(Val(cell->GetRight()));
        for (size_t q = 0; q < queue.size(); ++q) {
          if (q == best) continue;
          CGRDXSheetRow& other = *queue[q];
          if (boundaryMode && fromBoundaries(other)) continue;
          // One row that does not fit the boundaries ends their use for the remaining queued rows
          // and for the row after them.
          boundaryMode = false;
          cellsOf(other);
        }
        queue.clear();
      }
    }
    if (boundaryMode) {
      if (!fromBoundaries(row)) {
        row.boundaryFailure = 1;
        cellsOf(row);
      }
      boundaryMode = false;
    } else {
      cellsOf(row);
    }
    LayOutVerticalText(row);
  }
  drainQueue();

  // Placed after the loop, when the rows have had their cells built, and before the scan below,
  // which reads the edges as this step leaves them.
  AlignCellEdges();

  for (size_t r = 0; r < rows.size(); ++r) {
    CGRDXSheetRow& row = *rows[r];
    if (row.cells.empty()) continue;
    const CGRDXSheetCell& firstCell = *row.cells.front();
    const CFuzzyFloat left = firstCell.GetLeft();
    if (!firstCell.LinePresent(kCellLeft)) {
      // An outer edge without a line varies with the text, so only the outermost one becomes a
      // boundary: unruled left edges at 52, 50 and 55 add just 50, not three narrow columns. Right
      // edges work the same way with the largest.
      if (left < openLeft) openLeft = left;
    } else {
      boundaries.Add(Val(left));
    }
    for (size_t c = 0; c < row.cells.size(); ++c) {
      const CGRDXSheetCell& cell = *row.cells[c];
      const CFuzzyFloat x = cell.GetRight();
      if (c + 1 == row.cells.size() && !cell.LinePresent(kCellRight)) {
        if (x > openRight) openRight = x;
        continue;
      }
      // A row of n cells needs n + 1 boundaries; in header mode, once that many exist, the row
      // adds no more of its right edges.
      if (headerMode != 0 && boundaries.Size() > row.cells.size()) continue;
      boundaries.Add(Val(x));
    }
    (void)MarkHeaderSpans(row, r == 0, r + 1 == rows.size());
  }
  CloseOpenCells();
  // A value still at its start means that no row had an open edge on that side.
  if (!(openLeft == CFuzzyFloat(kOpenLeftStart))) boundaries.Add(Val(openLeft));
  if (!(openRight == CFuzzyFloat(0.0f))) boundaries.Add(Val(openRight));
}

// Restarts the text positions at 0 and keeps the cell widths: cells 100 to 150 and 150 to 230 get
// text ranges 0 to 50 and 50 to 130. The first cell decides for the whole row.
void CGRDXGridComposer::LayOutVerticalText(CGRDXSheetRow& row) {
  if (row.cells.empty() || !row.cells.front()->IsVerticalText()) return;
  CFuzzyFloat x = 0.0f;
  for (const CGRDXSheetCellPtr& cell : row.cells) {
    const CFuzzyFloat width = cell->right - cell->left;
    cell->textLeft = x;
    cell->textRight = x + width;
    x = cell->textRight;
  }
}

// All or nothing: a single right-open cell with text leaves the sheet as it is, which is why the
// first pass finishes before the second clears a line.
void CGRDXGridComposer::CloseOpenCells() {
  bool any = false;
  for (const CGRDXSheetRowPtr& row : sheet->rows) {
    for (const CGRDXSheetCellPtr& cell : row->cells) {
      if (cell->openRight == 0) continue;
      if (!cell->GetText().empty()) return;
      any = true;
    }
  }
  if (!any) return;
  for (const CGRDXSheetRowPtr& row : sheet->rows) {
    for (const CGRDXSheetCellPtr& cell : row->cells) {
      if (cell->openRight != 0) cell->ClearTopBottom();
    }
  }
}

// A span starts at a row whose first cell sits on the first vertical ruling and has a top line, or
// at the page's first row. An end of 0 marks it as still open. Rows inside the header areas are
// left out of the count.
bool CGRDXGridComposer::MarkHeaderSpans(CGRDXSheetRow& row, bool firstRow, bool lastRow) {
  if (headerMode == 0 || row.cells.empty() || verticalRulings.empty()) return false;
  const CGRDXSheetCell& cell = *row.cells.front();
  const float top = FuzzySnapZero(row.top).Value();
  const float bottom = FuzzySnapZero(row.bottom).Value();
  const float extent = FuzzySnapZero(row.bottom - row.top).Value();
  const auto skipped = [&](const CGRDXHeaderArea& area, bool skip) {
    return area.used && !skip && static_cast<float>(area.first) <= top && bottom <= static_cast<float>(area.second);
  };
  if (skipped(definition.area2, definition.skipArea2) || skipped(definition.area3, definition.skipArea3)) return true;
  const bool onFirstRuling = std::fabs(FuzzyDifference(verticalRulings.front()->GetPosition(), cell.GetLeft())) <=
                             static_cast<double>(CFuzzyFloat::kTolerance);
  const bool hasTop = cell.LinePresent(kCellTop);
  const bool hasBottom = cell.LinePresent(kCellBottom);
  if (onFirstRuling && (hasTop || firstRow)) {
    CHeaderSpan span{pageNumber, 1, top, 0.0f, extent};
    // A first row without a top line is taken to begin at the table band's start.
    if (firstRow && !hasTop) {
      // The row's top moves up to the band; its bottom stays.
      span.startY = static_cast<float>(definition.area1.first);
      row.SetBand(CFuzzyFloat(span.startY), row.bottom);
      row.SetHeight(FuzzySnapZero(row.bottom - row.top));
    }
    if (hasBottom) {
      span.endY = bottom;
      span.height = span.endY - span.startY;
    } else if (lastRow) {
      span.endY = static_cast<float>(definition.area1.second);
      span.height = span.endY - span.startY;
    }
    headerSpans.push_back(span);
    return true;
  }
  if (headerSpans.empty()) return false;
  CHeaderSpan& last = headerSpans.back();
  if (onFirstRuling && hasBottom) {
    // Only an open span of this page is closed here. With rows 100 to 120 and 120 to 150, it ends
    // at 150, counts 2 rows and keeps the taller row's height, 30.
    if (!(last.endY > 0.0f) && last.page == pageNumber) {
      last.endY = bottom;
      last.height = std::max(last.height, extent);
      ++last.rows;
    }
    return true;
  }
  if (lastRow) {
    // A span still open when the last row brings no closing line is dropped.
    if (last.endY == 0.0f) headerSpans.pop_back();
    return true;
  }
  last.height = std::max(last.height, extent);
  ++last.rows;
  return true;
}
