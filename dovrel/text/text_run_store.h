#pragma once
// Storage of a page's text runs. A page makes its runs one by one, often
// thousands, and lets them all go together at page end, so they are handed
// out of blocks rather than allocated one at a time. A block's memory is
// only written as its runs are made: a run is built once, as the copy it
// is made from, and the unused end of the last block is never touched.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include <dovrel/pdf_content.h>  // TxtTD

class TextRunStoreTD {
 public:
  // A run in its default state, owned by the store; null when memory runs out.
  [[nodiscard]] TxtTD* Make();
  // A copy of run (the buffers it points to are shared, not copied), owned
  // by the store; null when memory runs out.
  [[nodiscard]] TxtTD* MakeCopy(const TxtTD& run);
  // Drops every run made (the buffers they own must be freed before).
  void Clear();

 private:
  // Runs are dropped without their destructors being called.
  static_assert(std::is_trivially_destructible_v<TxtTD>);
  struct Slot {
    alignas(TxtTD) unsigned char bytes[sizeof(TxtTD)];
  };
  static constexpr size_t kBlockRuns = 64;  // keeps a block well under the allocator's mmap threshold

  // Room for the next run; null when memory runs out.
  [[nodiscard]] void* NextSlot();

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  size_t usedInLast_ = kBlockRuns;  // runs handed out of the last block
};
