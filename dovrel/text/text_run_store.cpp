/*
 * Places runs in slots of fixed-size blocks and reduces the look of each to an index into a table
 * of distinct looks. Making a run finds the look first, through the recent entries and then a hash
 * index, and takes a slot after that, so a failed lookup uses up no slot. Clearing rewinds the
 * counters and empties the table, which ends the use of earlier run pointers and look indices.
 */
#include "text/text_run_store.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>

namespace {

// Hashes raw bytes, so equal looks must agree in their padding too.
size_t HashOf(const RunLookTD& look) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(&look), sizeof look));
}

RunLookTD MakeNoLook() {
  RunLookTD look;
  TakeLook(TextItemTD{}, &look);
  return look;
}

}  // namespace

const RunLookTD TextRunStoreTD::kNoLook = MakeNoLook();

void* TextRunStoreTD::NextSlot() {
  // Also true at the start and after Clear, when no block is in use; a kept block is then taken
  // before a new one is allocated.
  if (usedInLast_ == kBlockRuns) {
    if (blocksInUse_ == blocks_.size()) {
      // Left uninitialised: each slot is written once, by the run made in it.
      std::unique_ptr<Slot[]> block(new (std::nothrow) Slot[kBlockRuns]);
      if (block == nullptr) return nullptr;
      try {
        blocks_.push_back(std::move(block));
      } catch (const std::bad_alloc&) {
        return nullptr;
      }
    }
    ++blocksInUse_;
    usedInLast_ = 0;
  }
  return blocks_[blocksInUse_ - 1][usedInLast_++].bytes;
}

void TextRunStoreTD::UseRecent(size_t at, const TextItemTD* item) {
  // Read before the shift overwrites it: order 0 1 2 3 with at 2 becomes 2 0 1 3.
  const uint8_t slot = order_[at];
  // Padding too: the quick test compares it.
  if (item != nullptr) std::memcpy(static_cast<void*>(&recent_[slot].item), item, sizeof *item);
  for (size_t k = at; k > 0; --k) order_[k] = order_[k - 1];
  order_[0] = slot;
}

bool TextRunStoreTD::FindOtherLook(const TextItemTD& item, uint32_t* index) {
  // Runs switch among a few looks; the most recent was tried first.
  for (size_t k = 1; k < recentCount_; ++k) {
    const RecentLook& recent = recent_[order_[k]];
    if (SameLookBytes(item, recent.item)) {
      *index = recent.look;
      UseRecent(k, nullptr);
      return true;
    }
  }
  // Starts at 0 again, since an item can differ in bytes from the front entry and still have its
  // look.
  for (size_t k = 0; k < recentCount_; ++k) {
    const RecentLook& recent = recent_[order_[k]];
    if (HasLook(item, looks_[recent.look])) {
      *index = recent.look;
      UseRecent(k, &item);
      return true;
    }
  }
  RunLookTD look;
  TakeLook(item, &look);
  const size_t hash = HashOf(look);
  uint32_t found = UINT32_MAX;
  const auto [first, end] = lookIndex_.equal_range(hash);
  for (auto it = first; it != end && found == UINT32_MAX; ++it) {
    if (std::memcmp(&looks_[it->second], &look, sizeof look) == 0) found = it->second;
  }
  if (found == UINT32_MAX) {
    // A run adds at most one look, so their count stays within the run limit.
    found = static_cast<uint32_t>(looks_.size());
    try {
      looks_.push_back(look);
      lookIndex_.emplace(hash, found);
    } catch (const std::bad_alloc&) {
      // Undoes the push when the index insertion failed, so no look stays without an index entry.
      looks_.resize(found);
      return false;
    }
  }
  // Into the slot used longest ago.
  const size_t at = recentCount_ < kRecentLooks ? recentCount_++ : kRecentLooks - 1;
  // Must come before UseRecent, which changes what order_[at] names.
  recent_[order_[at]].look = found;
  UseRecent(at, &item);
  *index = found;
  return true;
}

PageRunTD* TextRunStoreTD::Make() {
  static const TxtTD kDefault{};
  return MakeFrom(kDefault);
}

PageRunTD* TextRunStoreTD::MakeFrom(const TxtTD& run) {
  uint32_t look = 0;
  if (!FindLook(run.item, &look)) return nullptr;
  void* slot = NextSlot();
  return slot == nullptr ? nullptr : new (slot) PageRunTD(OwnFields(run, look));
}

void TextRunStoreTD::Assemble(const PageRunTD& run, TxtTD* out) const {
  JoinTextRun(LookOf(run.item), run, out);
}

void TextRunStoreTD::Clear() {
  if (blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
  blocksInUse_ = 0;
  usedInLast_ = kBlockRuns;
  lookIndex_.clear();
  looks_.clear();
  // Recent entries hold indices into the emptied table; order_ may stay, as any permutation of the
  // slots will do.
  recentCount_ = 0;
}
