#pragma once
// The open page's text runs in drawing order. The runs themselves live in
// the page's run store; the list owns their byte buffers and glyph-end
// blocks and hands them back to the run-buffer pool it was given whenever
// it is emptied, so the next page's runs reuse them.

#include <vector>

#include "text/page_run.h"
#include "text/run_buffer_pool.h"

class PageRunListTD : public std::vector<PageRunTD*> {
 public:
  explicit PageRunListTD(RunBufferPoolTD& pool) : pool_(&pool) {}
  ~PageRunListTD() { Clear(); }
  PageRunListTD(const PageRunListTD&) = delete;
  PageRunListTD& operator=(const PageRunListTD&) = delete;
  PageRunListTD(PageRunListTD&&) noexcept = default;
  PageRunListTD& operator=(PageRunListTD&& other) noexcept;
  // The runs a list was parked in come back; the list's own go first.
  PageRunListTD& operator=(std::vector<PageRunTD*>&& runs) noexcept;

  // Returns every run's buffers to the pool and empties the list (its
  // memory stays for the next page).
  void Clear() noexcept;
  // Returns the buffers of the runs from index count on and drops them.
  void TruncateTo(size_t count) noexcept;
  RunBufferPoolTD& Pool() const { return *pool_; }

 private:
  RunBufferPoolTD* pool_;
};
