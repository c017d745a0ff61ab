/*
 * Gathers lines under one shared position and finds which horizontal run covers a wanted stretch.
 */
#include "3_analysis/CGRDXLineGroup.h"

namespace {

constexpr float kRunGap = 3.0f;
constexpr float kCoverShare = 0.6f;

}  // namespace

CGRDXLineGroupPtr CGRDXLineGroup::Create() { return std::make_shared<CGRDXLineGroup>(); }

void CGRDXLineGroup::AddLine(const CGRDXLinePtr& line) {
  // Each new line weighs as much as all earlier ones together: 10, 20, 30 gives 22.5.
  position = lines.empty() ? line->GetPosition() : (position + line->GetPosition()) / 2.0f;
  lines.push_back(line);
}

void CGRDXLineGroup::SetAllPositions() {
  for (const CGRDXLinePtr& line : lines) line->SetPosition(position);
}

// Lines must be ordered by start for runs to chain: 0 to 40 and 42 to 100 count as 0 to 100. The
// answer is the index of the run's last line, or 0 if none covers enough.
int CGRDXLineGroup::FindCoveringRule(CFuzzyFloat start, CFuzzyFloat end) const {
  for (const CGRDXLinePtr& line : lines) {
    if (line->GetLineKind() != kRulingHorizontal) ThrowInternalError();
  }
  const CFuzzyFloat wanted = (end - start) * CFuzzyFloat(kCoverShare);
  size_t i = 0;
  while (i < lines.size()) {
    const CFuzzyFloat runStart = lines[i]->GetStart();
    // Chain the run while the next line starts within the gap of this one's end.
    while (i + 1 < lines.size() &&
           FuzzyAbs(lines[i + 1]->GetStart() - lines[i]->GetEnd()) < CFuzzyFloat(kRunGap)) {
      ++i;
    }
    const CGRDXLine& last = *lines[i];
    const CFuzzyFloat overlap = FuzzyMin(last.GetEnd(), end) - FuzzyMax(runStart, start);
    if (overlap > wanted) return last.index;
    ++i;
  }
  return 0;
}
