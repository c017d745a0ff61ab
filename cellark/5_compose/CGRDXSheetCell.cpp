/*
 * Keeps a cell's edges, border lines and column range, and answers which rulings and columns the
 * cell covers. SetText clears the format, so lines and columns set before it are lost. Extending a
 * side depends on the lines already set, since a side with a line no longer moves. Vertical text
 * is measured by its text edges, other cells by their own edges where set and by the plain edges
 * otherwise.
 */
#include "5_compose/CGRDXSheetCell.h"

void CGRDXSheetCell::SetText(CFuzzyFloat l, CFuzzyFloat r, const CTextLinePtr& line) {
  left = l;
  right = r;
  if (line) textLine = line;
  format = CGRDXCellFormat{};
}

// Rulings must be sorted by start, because the search ends at the first one beyond the right edge.
// Overlaps are not added up: for a cell from 100 to 200, a ruling from 120 on covers 80 and is
// taken, while two pieces of 50 give null.
const CGRDXLine* CGRDXSheetCell::PickSegment(const CGRDXLineGroup& group) const {
  const CFuzzyFloat width = right - left;
  for (const CGRDXLinePtr& ruling : group.lines) {
    if (ruling->GetEnd() < left) continue;
    if (ruling->GetStart() > right) return nullptr;
    const CFuzzyFloat overlap = FuzzyMin(right, ruling->GetEnd()) - FuzzyMax(left, ruling->GetStart());
    if (overlap.Value() > 0.7f * width.Value()) return ruling.get();
  }
  return nullptr;
}

void CGRDXSheetCell::SetLines(const CGRDXLineGroup* above, const CGRDXLineGroup* below, const CGRDXLine* leftRuling,
                              const CGRDXLine* rightRuling, bool closedByText) {
  if (above != nullptr) {
    if (const CGRDXLine* top = PickSegment(*above)) format.lines[kCellTop].CopyFrom(*top);
  }
  if (below != nullptr) {
    if (const CGRDXLine* bottom = PickSegment(*below)) format.lines[kCellBottom].CopyFrom(*bottom);
  }
  if (leftRuling != nullptr) format.lines[kCellLeft].CopyFrom(*leftRuling);
  if (rightRuling != nullptr) format.lines[kCellRight].CopyFrom(*rightRuling);
  if (closedByText && rightRuling == nullptr) openRight = 1;
}

void CGRDXSheetCell::SetColumn(int i) {
  // -1 means no column yet. Calls must come in rising order: 2, 3, 4 leaves first 2 and last 4.
  if (format.firstColumn == -1) format.firstColumn = i;
  format.lastColumn = i;
}

bool CGRDXSheetCell::IsVerticalText() const {
  return textLine && !textLine->Runs().empty() && textLine->Runs().front()->IsVertical();
}

void CGRDXSheetCell::ExtendLeft(CFuzzyFloat x) {
  if (LinePresent(kCellLeft)) return;
  if (IsVerticalText()) {
    if (x < textLeft) textLeft = x;
    return;
  }
  if (x < left) {
    left = x;
    // GetLeft prefers the own edge, so it must move too or the extension would not show.
    if (HasOwnLeft()) ownLeft = x;
  }
}

void CGRDXSheetCell::ExtendRight(CFuzzyFloat x) {
  if (LinePresent(kCellRight)) return;
  if (IsVerticalText()) {
    if (x > textRight) textRight = x;
    return;
  }
  if (x > right) {
    right = x;
    if (HasOwnRight()) ownRight = x;
  }
}

bool CGRDXSheetCell::CoversColumn(const CGRDXSheetColumn& column) const {
  CFuzzyFloat l = HasOwnLeft() ? ownLeft : left;
  CFuzzyFloat r = HasOwnRight() ? ownRight : right;
  if (IsVerticalText()) {
    l = textLeft;
    r = textRight;
  }
  // Disjoint spans give a negative overlap and fail. A column from 100 to 150 needs more than 35,
  // so a cell from 90 to 140 covers it and one ending at 130 does not.
  const float overlap = std::min(r.Value(), column.GetRight().Value()) - std::max(l.Value(), column.GetLeft().Value());
  return overlap > 0.7f * column.GetWidth().Value();
}

bool CGRDXSheetCell::LinePresent(int k) const {
  return k >= 0 && k < 4 && format.lines[k].present != 0;
}

void CGRDXSheetCell::ClearTopBottom() {
  format.lines[kCellTop] = CGRDXCellLine{};
  format.lines[kCellBottom] = CGRDXCellLine{};
}

CFuzzyFloat CGRDXSheetCell::GetLeft() const {
  if (IsVerticalText()) return textLeft;
  return HasOwnLeft() ? ownLeft : left;
}

CFuzzyFloat CGRDXSheetCell::GetRight() const {
  if (IsVerticalText()) return textRight;
  return HasOwnRight() ? ownRight : right;
}

std::u16string CGRDXSheetCell::GetText() const { return textLine ? textLine->GetText() : std::u16string(); }

CFuzzyFloat CGRDXSheetCell::TextStart() const { return textLine ? textLine->GetStart() : 0.0f; }
CFuzzyFloat CGRDXSheetCell::TextEnd() const { return textLine ? textLine->GetEnd() : 0.0f; }
