#pragma once
// Storage of a page's text runs. A page makes its runs one by one, often
// thousands, and lets them all go together at page end, so they are handed
// out of blocks rather than allocated one at a time.

#include <cstddef>
#include <memory>
#include <vector>

#include <dovrel/pdf_content.h>  // TxtTD

class TextRunStoreTD {
 public:
  // A run in its default state, owned by the store; null when memory runs out.
  [[nodiscard]] TxtTD* Make();
  // Drops every run made (the buffers they own must be freed before).
  void Clear();

 private:
  static constexpr size_t kBlockRuns = 64;  // keeps a block well under the allocator's mmap threshold
  std::vector<std::unique_ptr<TxtTD[]>> blocks_;
  size_t usedInLast_ = kBlockRuns;  // runs handed out of the last block
};
