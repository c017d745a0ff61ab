#include "text/text_run_store.h"

#include <new>

TxtTD* TextRunStoreTD::Make() {
  if (usedInLast_ == kBlockRuns) {
    std::unique_ptr<TxtTD[]> block(new (std::nothrow) TxtTD[kBlockRuns]);
    if (block == nullptr) return nullptr;
    try {
      blocks_.push_back(std::move(block));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    usedInLast_ = 0;
  }
  return &blocks_.back()[usedInLast_++];
}

void TextRunStoreTD::Clear() {
  blocks_.clear();
  usedInLast_ = kBlockRuns;
}
