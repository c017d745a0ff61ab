#include "3_analysis/RowColumns.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "3_analysis/CBlankStyleCache.h"

namespace {

// Rows further than this many sizes of the row's largest text are no
// neighbours: a heading or footer stands apart from the page's tables.
constexpr float kNeighbourRowSizes = 2.5f;
// Baselines this near, in points, are one row.
constexpr float kSameRow = 1.0f;
// Texts of a column align within this, in points.
constexpr float kEdgeReach = 2.0f;

bool IsHorizontalBlock(const CGRDXTextBlock& block) {
  const CTextLineList& lines = block.Lines();
  return !lines.empty() && !lines.front()->Runs().empty() && !lines.front()->Runs().front()->IsVertical();
}

// The baseline of the nearest row above (up) or below the block within the
// reach, or the block's own baseline when there is none.
float NearestRow(const CTextBlockList& blocks, const CGRDXTextBlock& row, bool up, float reach) {
  const float y = row.GetY();
  float best = y;
  for (const CTextBlockPtr& other : blocks) {
    if (other.get() == &row || !IsHorizontalBlock(*other)) continue;
    const float d = up ? y - other->GetY() : other->GetY() - y;
    if (d <= kSameRow || d > reach) continue;
    if (best == y || (up ? other->GetY() > best : other->GetY() < best)) best = other->GetY();
  }
  return best;
}

// Whether the row at the baseline shows a column at the gap: nothing of it
// across the gap's middle, and either text on both sides of the middle or
// text ending where the gap starts (a column's values aligned with the
// value before the gap). Text that only starts where the gap ends is a
// heading's title wrapped under itself.
bool ShowsColumnAt(const CTextBlockList& blocks, float baseline, float gapStart, float gapEnd) {
  const float middle = (gapStart + gapEnd) / 2.0f;
  bool before = false;
  bool after = false;
  bool aligned = false;
  for (const CTextBlockPtr& block : blocks) {
    if (!IsHorizontalBlock(*block) || std::fabs(block->GetY() - baseline) > kSameRow) continue;
    for (const CTextLinePtr& line : block->Lines()) {
      if (line->Runs().empty()) continue;
      const float start = line->GetStart();
      const float end = line->GetEnd();
      if (start < middle && end > middle) return false;
      before = before || end <= middle;
      after = after || start >= middle;
      aligned = aligned || (end <= middle && end >= gapStart - kEdgeReach);
    }
  }
  return (before && after) || aligned;
}

bool ColumnAround(const CTextBlockList& blocks, const CGRDXTextBlock& row, float gapStart, float gapEnd) {
  const float reach = row.LargestSize() * kNeighbourRowSizes;
  for (const bool up : {true, false}) {
    const float neighbour = NearestRow(blocks, row, up, reach);
    if (neighbour != row.GetY() && ShowsColumnAt(blocks, neighbour, gapStart, gapEnd)) return true;
  }
  return false;
}

}  // namespace

void JoinValuesOutsideColumns(const CTextBlockList& blocks, CBlankStyleCache* blankStyles) {
  for (const CTextBlockPtr& block : blocks) {
    if (!block || !IsHorizontalBlock(*block)) continue;
    size_t i = 0;
    while (i + 1 < block->Lines().size()) {
      const CGRDXTextLine& line = *block->Lines()[i];
      const CGRDXTextLine& next = *block->Lines()[i + 1];
      if (line.PartsValueFromWord(next) && !ColumnAround(blocks, *block, line.GetEnd(), next.GetStart()))
        block->JoinLines(i, blankStyles);
      else
        ++i;
    }
  }
}
