#include "3_analysis/CGRDXTextCollector.h"

#include <cmath>
#include <utility>

#include "3_analysis/ValueText.h"


namespace {

int VerticalField(const CGRDXTextRun& run) { return run.Style().get() ? run.Style()->vertical : 0; }

// b stands right under a, one character height further down.
bool Stacked(const CGRDXTextRun& a, const CGRDXTextRun& b) {
  return FLt(std::fabs(a.X() - b.X()) - 1.0f, 0.0f) &&
         FLt(std::fabs(std::fabs(a.Y() - b.Y()) - a.GetWidth()) - 1.0f, 0.0f);
}

// The suffix of an ordinal set raised after its digit ("3" then "rd" above
// the baseline): it belongs to the digit, not to a line of its own. It
// starts where the digit ends and stands inside the digit's height.
bool IsRaisedSuffixOf(const CGRDXTextRun& digit, const CGRDXTextRun& suffix) {
  // The suffix starts within this many of the digit's sizes of its end.
  constexpr float kSuffixGapSizes = 0.3f;
  const std::u16string& d = digit.Text();
  const std::u16string& t = suffix.Text();
  // The run may keep a space after the digit. A page that draws a run a
  // character gives the suffix in two: "3", "r" raised, "d" raised.
  const size_t last = d.find_last_not_of(u' ');
  if (last == std::u16string::npos) return false;
  const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  bool ordinal = false;
  if (isDigit(d[last])) {
    ordinal = (t.size() == 2 && IsOrdinalSuffix(t[0], t[1])) ||
              (t.size() == 1 && (IsOrdinalSuffix(t[0], u't') || IsOrdinalSuffix(t[0], u'd') || IsOrdinalSuffix(t[0], u'h')));
  } else if (last > 0 && isDigit(d[last - 1]) && last + 1 == d.size() && t.size() == 1) {
    ordinal = IsOrdinalSuffix(d[last], t[0]);
  }
  if (!ordinal) return false;
  if (digit.IsVertical() || suffix.IsVertical() || digit.Rotation() != suffix.Rotation()) return false;
  const float size = digit.GetFontSize();
  if (!(size > 0.0f) || FGt(suffix.GetFontSize(), size)) return false;
  const bool raised = FLt(suffix.Y(), digit.Y()) && FGt(suffix.Y(), digit.Y() - size);
  const float end = last < digit.GlyphEnds().size() ? digit.GlyphEnds()[last] : digit.GetEnd();
  return raised && FLe(std::fabs(suffix.GetStart() - end), size * kSuffixGapSizes);
}

}  // namespace

void CGRDXTextCollector::AddRun(const CTextRunPtr& run) {
  if (run.get() == nullptr || run->Text().empty()) return;
  if (pendingCount_ > 0) {
    CGRDXTextRun& last = *Pending(pendingCount_ - 1);
    if (IsRaisedSuffixOf(last, *run)) {
      last.DropTrailingSpace();
      last.Append(*run);
      return;
    }
  }
  Pending(pendingCount_++) = run;
  if (pendingCount_ == 1) {
    queueDirection_ = VerticalField(*run);
    return;
  }
  if (pendingCount_ < kQueueLength) return;

  // Four single characters stacked down one column are vertical writing.
  bool stacked = true;
  for (size_t i = 1; i < kQueueLength && stacked; ++i)
    stacked = Pending(i - 1)->Text().size() == 1 && Stacked(*Pending(i - 1), *Pending(i));
  if (stacked) {
    for (const CTextRunPtr& r : pending_) r->SetVerticalWriting(1);
  }
  const CTextRunPtr first = std::move(Pending(0));
  pendingFirst_ = (pendingFirst_ + 1) % kQueueLength;
  --pendingCount_;
  queueDirection_ = VerticalField(*first);
  ToGroup(first);
}

void CGRDXTextCollector::FlushRuns() {
  for (size_t i = 0; i < pendingCount_; ++i) {
    const CTextRunPtr& r = Pending(i);
    if (r->Text().size() == 1) r->SetVerticalWriting(queueDirection_);
  }
  for (size_t i = 0; i < pendingCount_; ++i) {
    ToGroup(Pending(i));
    Pending(i).reset();
  }
  pendingFirst_ = 0;
  pendingCount_ = 0;
}

CTextRunList CGRDXTextCollector::PendingRuns() const {
  CTextRunList runs;
  for (size_t i = 0; i < pendingCount_; ++i) runs.push_back(pending_[(pendingFirst_ + i) % kQueueLength]);
  return runs;
}

void CGRDXTextCollector::Clear() {
  groups_.clear();
  for (CTextRunPtr& r : pending_) r.reset();
  pendingFirst_ = 0;
  pendingCount_ = 0;
  queueDirection_ = 0;
}

void CGRDXTextCollector::ToGroup(const CTextRunPtr& run) {
  const int vertical = VerticalField(*run);
  if (!groups_.empty() && groups_.back()->GetKind() == vertical) {
    groups_.back()->AddRun(run);
    return;
  }
  std::shared_ptr<CGRDXTextGroup> group;
  if (vertical == 1) group = std::make_shared<CGRDXVertTextGroup>();
  else group = std::make_shared<CGRDXHorzTextGroup>();
  group->AddRun(run);
  groups_.push_back(group);
}

CTextBlockList CGRDXTextCollector::BuildTextBlocks(bool option, std::vector<CTextBlockList>& separate) {
  CTextBlockList result;
  CGRDXHorzTextGroup pool;
  int number = 0;
  int separateNumber = 0;
  for (const auto& group : groups_) {
    if (group->GetKind() == CGRDXTextGroup::kHorizontal) {
      pool.AddRunsOf(*group);
      continue;
    }
    for (const CTextBlockPtr& block : group->BuildBlocks()) {
      if (option) {
        block->SetNumber(++separateNumber);
        separate.push_back(CTextBlockList{block});
      } else {
        block->SetNumber(++number);
        result.push_back(block);
      }
    }
  }
  pool.BuildLines();
  for (const CTextBlockPtr& block : pool.BuildBlocks()) {
    block->SetNumber(++number);
    result.push_back(block);
  }
  // Only the blocks hold the runs from now on (runs absorbed as duplicates
  // go at once, the others as soon as their lines are built).
  groups_.clear();
  return result;
}

