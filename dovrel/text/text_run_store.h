#pragma once
// Storage of a page's text runs. A page makes its runs one by one, often
// thousands, and lets them all go together at page end, so they are handed
// out of blocks rather than allocated one at a time. A block's memory is
// only written as its runs are made: a run is built once, in place, and the
// unused end of the last block is never touched. What runs share (their
// look: names, colours, line state) is kept once per distinct value, and
// each run names its look by index.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <dovrel/pdf_content.h>  // TxtTD

#include "text/page_run.h"

class TextRunStoreTD {
 public:
  // A run in the default state of a TxtTD, owned by the store; null when
  // memory runs out.
  [[nodiscard]] PageRunTD* Make();
  // The finished run the record holds (the buffers it points to are
  // shared, not copied), owned by the store; null when memory runs out.
  [[nodiscard]] PageRunTD* MakeFrom(const TxtTD& run);
  // The look of a run the store made (or of one whose item was copied
  // from such a run); the reference holds until the next run is made.
  [[nodiscard]] const RunLookTD& LookOf(const PageRunItemTD& item) const {
    return item.look < looks_.size() ? looks_[item.look] : kNoLook;
  }
  // The index of the look item has (added when new), for a run that changes
  // its look in place; false when memory runs out.
  [[nodiscard]] bool LookIndexOf(const TextItemTD& item, uint32_t* index) { return FindLook(item, index); }
  // The run as the exported record, every field written.
  void Assemble(const PageRunTD& run, TxtTD* out) const;
  // Drops every run made (the buffers they own must be freed before). A
  // few blocks stay for the next page's runs.
  void Clear();

 private:
  // Runs are dropped without their destructors being called.
  static_assert(std::is_trivially_destructible_v<PageRunTD>);
  struct Slot {
    alignas(PageRunTD) unsigned char bytes[sizeof(PageRunTD)];
  };
  static constexpr size_t kBlockRuns = 256;  // keeps a block well under the allocator's mmap threshold
  static constexpr size_t kKeptBlocks = 8;
  static const RunLookTD kNoLook;

  // Room for the next run; null when memory runs out.
  [[nodiscard]] void* NextSlot();
  // Moves the recent look at position `at` to the front, keeping item (when
  // given) for the quick test.
  void UseRecent(size_t at, const TextItemTD* item);
  // The index of item's look (added when new); false when memory runs out.
  [[nodiscard]] bool FindLook(const TextItemTD& item, uint32_t* index) {
    // Most runs have the look of the run before: that test stays inline.
    if (recentCount_ > 0) {
      const RecentLook& last = recent_[order_[0]];
      if (SameLookBytes(item, last.item)) {
        *index = last.look;
        return true;
      }
    }
    return FindOtherLook(item, index);
  }
  // FindLook when item's bytes are not those of the most recent look.
  [[nodiscard]] bool FindOtherLook(const TextItemTD& item, uint32_t* index);

  std::vector<std::unique_ptr<Slot[]>> blocks_;
  size_t blocksInUse_ = 0;          // the first ones of blocks_; the rest wait empty
  size_t usedInLast_ = kBlockRuns;  // runs handed out of the last block in use
  std::vector<RunLookTD> looks_;
  std::unordered_multimap<size_t, uint32_t> lookIndex_;  // hash of a look's bytes -> its index
  // The looks used last, each with an item of that look for the quick
  // test: runs in a row mostly share their look, or switch among a few.
  struct RecentLook {
    uint32_t look = 0;
    TextItemTD item{};
  };
  static constexpr size_t kRecentLooks = 4;
  RecentLook recent_[kRecentLooks];
  uint8_t order_[kRecentLooks] = {0, 1, 2, 3};  // slots of recent_, most recent first
  size_t recentCount_ = 0;
};
