#include "text/text_run_store.h"

#include <new>

void* TextRunStoreTD::NextSlot() {
  if (usedInLast_ == kBlockRuns) {
    // Left uninitialised: each slot is written once, by the run made in it.
    std::unique_ptr<Slot[]> block(new (std::nothrow) Slot[kBlockRuns]);
    if (block == nullptr) return nullptr;
    try {
      blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    usedInLast_ = 0;
  }
  return blocks_.back()[usedInLast_++].bytes;
}

TxtTD* TextRunStoreTD::Make() {
  void* slot = NextSlot();
  return slot == nullptr ? nullptr : new (slot) TxtTD{};
}

TxtTD* TextRunStoreTD::MakeCopy(const TxtTD& run) {
  void* slot = NextSlot();
  return slot == nullptr ? nullptr : new (slot) TxtTD(run);
}

void TextRunStoreTD::Clear() {
  blocks_.clear();
  usedInLast_ = kBlockRuns;
}
