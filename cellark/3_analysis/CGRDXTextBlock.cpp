#include "3_analysis/CGRDXTextBlock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>


namespace {

bool IsDigitUnit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= 0xFF10 && c <= 0xFF19); }

bool IsSingleDigitOrEmpty(const std::u16string& t) { return t.empty() || (t.size() == 1 && t[0] >= u'0' && t[0] <= u'9'); }

// Whether the runs stand as a CTextStartMap would order them: it keeps the
// order of arrival while no start falls below an earlier one.
bool InStartOrder(const CTextRunList& runs) {
  float highest = -std::numeric_limits<float>::infinity();
  for (const CTextRunPtr& run : runs) {
    const float start = run->GetStart();
    if (FLt(start, highest)) return false;
    if (start > highest) highest = start;
  }
  return true;
}

}  // namespace

bool CGRDXTextBlock::AcceptsRun(const CGRDXTextRun& run, const CTextStartMap& starts) const {
  const float b = run.GetBaseline();
  const float z = run.GetFontSize();
  const float a = FMin(largest_, z);
  float limit = 10.0f;
  if (FLt(a, 10.0f) && FLt(z, 10.0f)) limit = FMax(a, z);
  float th = 3.0f;
  if (FGt(a * 0.4f, 3.0f)) th = a * 0.4f;
  const float distance = std::fabs(baseline_ - b);
  // Small digits beside a larger text (footnote marks, exponents) join it.
  if (FLt(distance, limit) && FGt(std::fabs(z - a), 1.0f) && FLt(a, 10.1f) && !starts.Empty()) {
    bool digitsOnly = true;
    starts.ForEach([&](const CTextRunPtr& r) { digitsOnly = digitsOnly && IsSingleDigitOrEmpty(r->Text()); });
    if (digitsOnly) return true;
  }
  if (FLt(a, 6.0f)) th = a / 3.0f;
  return FLt(distance, th);
}

void CGRDXTextBlock::TakeRun(const CTextRunPtr& run, CTextStartMap& starts) {
  const float z = run->GetFontSize();
  if (FGt(z, largest_)) largest_ = z;
  if (FLt(z, smallest_)) smallest_ = z;
  if (run->IsVertical()) run->MoveGlyphEndsToStart();
  starts.Add(run->GetStart(), run);
  if (starts.Size() == 1) baseline_ = run->GetBaseline();
  else baseline_ = (baseline_ + run->GetBaseline()) / 2.0f;
}

void CGRDXTextBlock::FinishRuns(const CTextStartMap& starts) {
  runs_.reserve(starts.Size());
  starts.ForEach([&](const CTextRunPtr& run) {
    run->SetBaseline(baseline_);
    runs_.push_back(run);
  });
}

void CGRDXTextBlock::SplitRunAt(size_t k, float p) {
  if (k >= runs_.size() || !runs_[k]) return;
  CTextRunPtr right = runs_[k]->SplitAt(p);
  if (!right) return;
  right->SetStartsColumn();
  runs_.insert(runs_.begin() + static_cast<long>(k) + 1, right);
}

void CGRDXTextBlock::BuildLines(const CRulingList& rulings, bool headerMode) {
  lines_.clear();
  // Without vertical rulings (most pages of prose and many unruled tables)
  // no ruling cuts a run and no cell edge is read.
  if (!runs_.empty() && !runs_.front()->IsVertical() && !rulings.empty()) {
    // The map lives only here: its nodes come from one buffer that holds
    // a usual block's runs and rulings, and go with it at once.
    std::array<std::byte, 4096> buffer;
    std::pmr::monotonic_buffer_resource pool(buffer.data(), buffer.size());
    CellMap cells(&pool);
    SplitAtRulings(rulings, cells);
    MarkCellEdges(rulings, cells);
  }

  if (!InStartOrder(runs_)) {
    CTextStartMap starts;
    for (const CTextRunPtr& run : runs_) starts.Add(run->GetStart(), run);
    CTextRunList ordered;
    ordered.reserve(runs_.size());
    starts.ForEach([&](const CTextRunPtr& run) { ordered.push_back(run); });
    runs_.swap(ordered);
  }

  if (runs_.empty()) return;
  // Only a join of two runs or more asks for the ranges. A date holds a
  // digit and a parenthesised number its opening parenthesis: a block
  // without them has no range of that kind, and its characters are not
  // listed at all.
  std::vector<RunRange> dates;
  std::vector<RunRange> parens;
  if (runs_.size() > 1) {
    size_t units = 0;
    bool digit = false;
    bool paren = false;
    for (const CTextRunPtr& run : runs_) {
      const std::u16string& t = run->Text();
      units += t.size();
      for (const char16_t c : t) {
        digit = digit || IsDigitUnit(c);
        paren = paren || c == u'(' || c == 0xFF08;
      }
    }
    if (digit || paren) {
      std::vector<CharEntry> chars;
      chars.reserve(units);
      for (size_t r = 0; r < runs_.size(); ++r) {
        const CGRDXTextRun& run = *runs_[r];
        const std::u16string& t = run.Text();
        bool gap = false;
        if (r > 0) {
          const CGRDXTextRun& before = *runs_[r - 1];
          gap = CGRDXTextLine::BeyondWordSpace(before, run);
        }
        for (size_t i = 0; i < t.size(); ++i)
          chars.push_back(CharEntry{t[i], r, i + 1 == t.size() && run.RightMark() > 0, i == 0 && gap});
      }
      if (digit) dates = FindDateRanges(chars);
      if (paren) parens = FindParenthesisRanges(chars);
    }
  }

  lines_.reserve(runs_.size());
  CTextLinePtr line = CGRDXTextLine::Make(runs_.front());
  size_t i = 1;
  size_t dateCursor = 0;
  size_t parenCursor = 0;
  bool firstStep = true;
  for (size_t r = 1; r < runs_.size(); ++r) {
    const CTextRunPtr& next = runs_[r];
    // Ranges the walk has passed without closing them cannot apply any more.
    while (dateCursor < dates.size() && dates[dateCursor].last < i) ++dateCursor;
    while (parenCursor < parens.size() && parens[parenCursor].last < i) ++parenCursor;
    const bool inDate = dateCursor < dates.size() && dates[dateCursor].first < i && i <= dates[dateCursor].last;
    const bool inParen =
        parenCursor < parens.size() && parens[parenCursor].first < i && i <= parens[parenCursor].last;

    // A date or a bracketed number spread over runs joins whatever the gaps
    // inside it, but two whole numbers are two columns' values.
    const CGRDXTextRun* follower = r + 1 < runs_.size() ? runs_[r + 1].get() : nullptr;
    const bool forced = ((inDate || inParen) && !next->StartsColumn() &&
                         (headerMode || !line->StandsApartFrom(*next, true, follower))) ||
                        next->HeldInCell();
    if (line->MayContinue(*next) && (line->CanAppend(*next, headerMode, follower) || forced)) {
      line->AddRun(next, headerMode, rulings, follower);
      if (inParen) line->SetJoinedNumber();
      if (dateCursor < dates.size() && dates[dateCursor].last == i) ++dateCursor;
      if (parenCursor < parens.size() && parens[parenCursor].last == i) ++parenCursor;
      ++i;
    } else if (firstStep && line->StartsFarRight(*next)) {
      line->AddRun(next, headerMode, rulings);
    } else {
      line->Finish();
      lines_.push_back(line);
      line = CGRDXTextLine::Make(next);
      ++i;
    }
    firstStep = false;
    // The run went into a line: the block lets go of it, so that the line
    // holds it alone and trims it in place when it is finished.
    runs_[r].reset();
  }
  line->Finish();
  lines_.push_back(line);
  // The block keeps only its first run.
  runs_.erase(runs_.begin() + 1, runs_.end());
}

void CGRDXTextBlock::MarkRules(const CGRDXLineGroup& group, int flag) {
  for (const CTextLinePtr& line : lines_) {
    const int rule = group.FindCoveringRule(line->GetStart(), line->GetEnd());
    if (rule == 0) continue;
    if (flag == 1) line->SetRuleBelow(rule);
    else line->SetRuleAbove(rule);
  }
}

bool CGRDXTextBlock::HasRuleInside(const CGRDXGraphic& graphic) const {
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
  graphic.GetFirstSegmentExtent(minX, maxX, minY, maxY);
  const float top = baseline_ - largest_;
  const float third = largest_ / 3.0f;
  if (!FLe(minY, top + third) || !FGe(maxY, baseline_ - third)) return false;
  const CGRDXTextLine* first = nullptr;
  const CGRDXTextLine* last = nullptr;
  for (const CTextLinePtr& line : lines_) {
    if (first == nullptr && FGt(line->GetStart(), 0.0f)) first = line.get();
    if (FGt(line->GetEnd(), 0.0f)) last = line.get();
  }
  if (first == nullptr || last == nullptr) return false;
  return FLe(minX, first->GetStart()) && FGe(maxX, last->GetEnd());
}

void CGRDXTextBlock::MergeAdjacentLines(CBlankStyleCache* blankStyles) {
  size_t i = 0;
  while (i + 1 < lines_.size()) {
    CGRDXTextLine& line = *lines_[i];
    const CGRDXTextLine& next = *lines_[i + 1];
    if (line.CanJoinRuled(next) || line.CanMergeLines(next)) {
      line.Merge(next, blankStyles);
      lines_.erase(lines_.begin() + static_cast<long>(i) + 1);
    } else {
      ++i;
    }
  }
}

void CGRDXTextBlock::JoinLines(size_t i, CBlankStyleCache* blankStyles) {
  if (i + 1 >= lines_.size()) return;
  lines_[i]->Merge(*lines_[i + 1], blankStyles);
  lines_.erase(lines_.begin() + static_cast<long>(i) + 1);
}

bool CGRDXTextBlock::OneFilledCell(const CGRDXTextLine& a, const CGRDXTextLine& b,
                                   const std::vector<const CGRDXFilledRect*>& fills) const {
  if (a.Runs().empty() || b.Runs().empty()) return false;
  const float size = FMax(a.Runs().back()->GetFontSize(), b.Runs().front()->GetFontSize());
  // The middle of the glyphs, well inside a cell's shading.
  const float middle = a.Runs().back()->Y() - size / 3.0f;
  for (const CGRDXFilledRect* rect : fills) {
    const float left = std::min(rect->X1(), rect->x2);
    const float right = std::max(rect->X1(), rect->x2);
    const float top = std::min(rect->Y1(), rect->y2);
    const float bottom = std::max(rect->Y1(), rect->y2);
    if (!FLe(top, middle) || !FGe(bottom, middle)) continue;
    if (!FLe(left, a.GetStart()) || !FGe(right, b.GetEnd())) continue;
    for (const CTextLinePtr& line : lines_) {
      if (FLe(line->GetEnd(), left) || FGe(line->GetStart(), right)) return true;
    }
  }
  return false;
}

void CGRDXTextBlock::JoinMarkedLines(CBlankStyleCache* blankStyles,
                                     const std::vector<const CGRDXFilledRect*>* cellFills) {
  // Lines of a ruled row kept apart by their distance still make one text
  // where one shaded cell holds them both.
  const auto apart = [&](const CGRDXTextLine& line, const CGRDXTextLine& next) {
    return (line.KeptApartInRow(next) && !(cellFills != nullptr && OneFilledCell(line, next, *cellFills))) ||
           next.StartsColumn() || line.KeepsValuesApart(next);
  };
  // Nothing to join, and the lines stay as they are.
  if (lines_.size() < 2) return;
  // The joined lines; lines_ stays whole meanwhile, as OneFilledCell looks
  // at all of them.
  CTextLineList joined;
  joined.reserve(lines_.size());
  // The lines of a group, lines_[first, end), follow one another.
  auto closeGroup = [&](size_t first, size_t end) {
    bool same = true;
    const int above = lines_[first]->RuleAbove();
    const int below = lines_[first]->RuleBelow();
    for (size_t k = first; k < end; ++k)
      same = same && lines_[k]->RuleAbove() == above && lines_[k]->RuleBelow() == below;
    if (same && above != 0 && below != 0) {
      // One ruled cell's text joins; lines too far apart for one text stay
      // apart: a table row ruled above and below, without rules between its
      // columns, would otherwise become one cell of all its columns.
      joined.push_back(lines_[first]);
      for (size_t k = first + 1; k < end; ++k) {
        if (apart(*joined.back(), *lines_[k])) joined.push_back(lines_[k]);
        else joined.back()->Merge(*lines_[k], blankStyles);
      }
    } else {
      joined.insert(joined.end(), lines_.begin() + static_cast<long>(first), lines_.begin() + static_cast<long>(end));
    }
  };

  constexpr size_t kNoGroup = static_cast<size_t>(-1);
  size_t groupFirst = kNoGroup;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const CTextLinePtr& line = lines_[i];
    if (groupFirst == kNoGroup && line->LeftRule() == 0) {
      const int e = line->RightRule();
      if (!joined.empty() && e > 0 && (joined.back()->RightRule() == 0 || joined.back()->RightRule() == e) &&
          !line->StartsColumn() && !joined.back()->KeepsValuesApart(*line))
        joined.back()->Merge(*line, blankStyles);
      else
        joined.push_back(line);
      continue;
    }
    if (groupFirst == kNoGroup) groupFirst = i;
    if (line->RightRule() != 0) {
      closeGroup(groupFirst, i + 1);
      groupFirst = kNoGroup;
    }
  }
  if (groupFirst != kNoGroup) joined.insert(joined.end(), lines_.begin() + static_cast<long>(groupFirst), lines_.end());

  // The second pass keeps its lines at the front of the first one's.
  size_t kept = 0;
  for (size_t i = 0; i < joined.size(); ++i) {
    if (kept > 0 && (joined[kept - 1]->CanMergeLines(*joined[i]) || joined[kept - 1]->CanJoinRuled(*joined[i])) &&
        !apart(*joined[kept - 1], *joined[i]))
      joined[kept - 1]->Merge(*joined[i], blankStyles);
    else
      joined[kept++] = joined[i];
  }
  joined.erase(joined.begin() + static_cast<long>(kept), joined.end());
  lines_.swap(joined);
}

