#include "5_compose/GapRulings.h"

#include <algorithm>
#include <cstdint>

#include "5_compose/grid_tolerance.h"

namespace {

// The rulings at one x, with the length drawn there.
struct Position {
  CFuzzyFloat x;
  std::vector<CGRDXLinePtr> rulings;
  float length = 0.0f;
};

struct Extent {
  float left;
  float right;
  float top;
  float bottom;
};

bool IsBlank(const CGRDXTextRun& run) {
  return std::all_of(run.Text().begin(), run.Text().end(), [](char16_t c) { return c == u' ' || c == u'\t'; });
}

// The page area a run's glyphs cover; y grows downwards.
Extent RunExtent(const CGRDXTextRun& run) {
  const float size = run.GetFontSize();
  if (run.IsVertical()) return Extent{run.X() - size / 2.0f, run.X() + size / 2.0f, run.GetStart(), run.GetEnd()};
  return Extent{run.GetStart(), run.GetEnd(), run.Y() - size, run.Y()};
}

// Counts the comparisons of the join against kGapJoinWork.
struct Work {
  int64_t done = 0;
  [[nodiscard]] bool Spend(size_t n) {
    done += static_cast<int64_t>(n);
    return done <= kGapJoinWork;
  }
};

// Whether a run stands between left and right over the rows from top to
// bottom.
bool TextInGap(const std::vector<Extent>& runs, float left, float right, float top, float bottom) {
  for (const Extent& r : runs) {
    const float middle = (r.top + r.bottom) / 2.0f;
    if (FLt(middle, top) || FGt(middle, bottom)) continue;
    if (r.right > left + kGapTouch && r.left < right - kGapTouch) return true;
  }
  return false;
}

// Whether some ruling of the cluster and some ruling at p run beside each
// other, and no text stands between them along either: one of them moves
// onto the other's x over its whole length.
bool JoinsCluster(const std::vector<Position>& positions, size_t first, size_t last, const Position& p,
                  const std::vector<Extent>& runs, Work& work) {
  bool beside = false;
  for (size_t i = first; i <= last; ++i) {
    for (const CGRDXLinePtr& a : positions[i].rulings) {
      for (const CGRDXLinePtr& b : p.rulings) {
        if (!work.Spend(1 + runs.size())) return false;
        if (!(FuzzyMin(a->GetEnd(), b->GetEnd()) > FuzzyMax(a->GetStart(), b->GetStart()))) continue;
        const CFuzzyFloat top = FuzzyMin(a->GetStart(), b->GetStart());
        const CFuzzyFloat bottom = FuzzyMax(a->GetEnd(), b->GetEnd());
        if (TextInGap(runs, Val(positions[first].x), Val(p.x), Val(top), Val(bottom))) return false;
        beside = true;
      }
    }
  }
  return beside;
}

// Moves r onto x; a ruling already there that r meets takes r's span in.
void MoveOnto(CGRDXLine& r, Position& kept) {
  for (const CGRDXLinePtr& k : kept.rulings) {
    if (r.GetStart() > k->GetEnd() || k->GetStart() > r.GetEnd()) continue;
    k->SetStart(FuzzyMin(k->GetStart(), r.GetStart()));
    k->SetEnd(FuzzyMax(k->GetEnd(), r.GetEnd()));
    r.consumed = true;
    return;
  }
  r.SetPosition(kept.x);
}

}  // namespace

int JoinGapRulings(CRulingList& vertical, const std::vector<const CTextBlockList*>& texts) {
  if (vertical.size() < 2) return 0;
  std::vector<Extent> runs;
  for (const CTextBlockList* list : texts) {
    for (const CTextBlockPtr& block : *list) {
      for (const CTextRunPtr& run : block->Runs()) {
        if (run && !IsBlank(*run)) runs.push_back(RunExtent(*run));
      }
    }
  }

  CRulingList sorted = vertical;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CGRDXLinePtr& a, const CGRDXLinePtr& b) { return a->GetPosition() < b->GetPosition(); });
  std::vector<Position> positions;
  for (const CGRDXLinePtr& line : sorted) {
    if (positions.empty() || !(positions.back().x == line->GetPosition())) {
      positions.push_back(Position{line->GetPosition(), {}, 0.0f});
    }
    positions.back().rulings.push_back(line);
    positions.back().length += Val(line->GetLength());
  }

  int joined = 0;
  Work work;
  std::vector<Extent> near;  // the runs that reach into the current reach
  for (size_t first = 0; first < positions.size();) {
    size_t last = first;
    const float left = Val(positions[first].x);
    const float right = left + kGapRulingReach;
    near.clear();
    if (first + 1 < positions.size() && !(positions[first + 1].x > CFuzzyFloat(right))) {
      if (!work.Spend(runs.size())) break;
      for (const Extent& r : runs) {
        if (r.right > left && r.left < right) near.push_back(r);
      }
    }
    while (last + 1 < positions.size() &&
           !(positions[last + 1].x - positions[first].x > CFuzzyFloat(kGapRulingReach)) &&
           JoinsCluster(positions, first, last, positions[last + 1], near, work)) {
      ++last;
    }
    if (last > first) {
      // The side drawn longest is the boundary the other rows draw too.
      size_t kept = first;
      for (size_t i = first + 1; i <= last; ++i) {
        if (positions[i].length > positions[kept].length) kept = i;
      }
      for (size_t i = first; i <= last; ++i) {
        if (i == kept) continue;
        for (const CGRDXLinePtr& r : positions[i].rulings) MoveOnto(*r, positions[kept]);
        ++joined;
      }
    }
    first = last + 1;
  }
  if (joined == 0) return 0;

  CRulingList kept;
  kept.reserve(vertical.size());
  for (const CGRDXLinePtr& line : vertical) {
    if (!line->consumed) kept.push_back(line);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const CGRDXLinePtr& a, const CGRDXLinePtr& b) {
    if (a->GetPosition() < b->GetPosition()) return true;
    if (b->GetPosition() < a->GetPosition()) return false;
    return a->GetStart() < b->GetStart();
  });
  int index = 0;
  for (const CGRDXLinePtr& line : kept) line->index = ++index;
  vertical.swap(kept);
  return joined;
}
