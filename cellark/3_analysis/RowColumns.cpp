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

// Whether the row at the baseline has text ending at or before x and text
// starting at or after x with nothing of it across x.
bool ShowsColumnAt(const CTextBlockList& blocks, float baseline, float x) {
  bool before = false;
  bool after = false;
  for (const CTextBlockPtr& block : blocks) {
    if (!IsHorizontalBlock(*block) || std::fabs(block->GetY() - baseline) > kSameRow) continue;
    for (const CTextLinePtr& line : block->Lines()) {
      if (line->Runs().empty()) continue;
      if (line->GetEnd() <= x) before = true;
      else if (line->GetStart() >= x) after = true;
      else return false;
    }
  }
  return before && after;
}

bool ColumnAround(const CTextBlockList& blocks, const CGRDXTextBlock& row, float gapStart, float gapEnd) {
  const float reach = row.LargestSize() * kNeighbourRowSizes;
  const float middle = (gapStart + gapEnd) / 2.0f;
  for (const bool up : {true, false}) {
    const float neighbour = NearestRow(blocks, row, up, reach);
    if (neighbour != row.GetY() && ShowsColumnAt(blocks, neighbour, middle)) return true;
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
