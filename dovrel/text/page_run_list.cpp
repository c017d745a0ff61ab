/*
 * Both assignments empty the list through TruncateTo before taking over the new pointers, so the
 * old runs' buffers reach the pool first.
 */
#include "text/page_run_list.h"

#include <utility>

PageRunListTD& PageRunListTD::operator=(PageRunListTD&& other) noexcept {
  *this = static_cast<std::vector<PageRunTD*>&&>(other);
  // Switched only now, since the old runs' buffers belong to the old pool.
  pool_ = other.pool_;
  return *this;
}

PageRunListTD& PageRunListTD::operator=(std::vector<PageRunTD*>&& runs) noexcept {
  // Clear would otherwise drop the very runs being assigned.
  if (&runs == this) return *this;
  Clear();
  std::vector<PageRunTD*>::operator=(std::move(runs));
  return *this;
}

void PageRunListTD::Clear() noexcept { TruncateTo(0); }

void PageRunListTD::TruncateTo(size_t count) noexcept {
  if (count >= size()) return;
  for (size_t i = count; i < size(); ++i) {
    PageRunTD* run = (*this)[i];
    if (run == nullptr) continue;
    pool_->Release(&run->text);
    pool_->Release(&run->other);
    // Needs the count, so that is zeroed afterwards.
    pool_->ReleaseFloats(run->trailingBlock, run->glyphEndCount);
    run->trailingBlock = nullptr;
    run->glyphEndCount = 0;
  }
  erase(begin() + static_cast<std::ptrdiff_t>(count), end());
}
