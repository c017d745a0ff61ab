#include "3_analysis/CGRDXTextCollector.h"

#include <cmath>
#include <utility>


namespace {

int VerticalField(const CGRDXTextRun& run) { return run.Style().get() ? run.Style()->vertical : 0; }

// b stands right under a, one character height further down.
bool Stacked(const CGRDXTextRun& a, const CGRDXTextRun& b) {
  return FLt(std::fabs(a.X() - b.X()) - 1.0f, 0.0f) &&
         FLt(std::fabs(std::fabs(a.Y() - b.Y()) - a.GetWidth()) - 1.0f, 0.0f);
}

}  // namespace

void CGRDXTextCollector::AddRun(const CTextRunPtr& run) {
  if (run.get() == nullptr || run->Text().empty()) return;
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

