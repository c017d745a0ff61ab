/*
 * Files content items under the page's current sequence number, in maps that keep their entries
 * sorted by that number. RecordContentOrder derives the index from the page's own lists,
 * RecordContentOrderIndex takes it from the caller, and both end in RecordOrder, which picks the
 * map. The sequence counter is read here but not advanced, so a second record under the same
 * number is dropped without an error.
 */
#include "content/content_order.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "content/content_budget.h"
#include "content/content_run.h"
#include "document/doc_context.h"

namespace {

bool KeyLess(const OrderMapTD::value_type& e, int32_t key) { return e.first < key; }

}  // namespace

// Rising numbers take the quick append at the end; others are placed by binary search. With keys 3
// and 7, 9 is appended, 5 goes between them, and 7 returns false with its entry unchanged.
bool OrderMapTD::emplace(int32_t key, OrderEntryTD entry) {
  if (entries_.empty() || entries_.back().first < key) {
    entries_.emplace_back(key, entry);
    return true;
  }
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
  if (at != entries_.end() && at->first == key) return false;
  entries_.emplace(at, key, entry);
  return true;
}

// A missing key is inserted at its sorted place with kind 0 and index 0, so even a lookup can grow
// the map; at() throws instead.
OrderEntryTD& OrderMapTD::operator[](int32_t key) {
  auto at = lower_bound(key);
  if (at == entries_.end() || at->first != key) at = entries_.emplace(at, key, OrderEntryTD{});
  return at->second;
}

const OrderEntryTD& OrderMapTD::at(int32_t key) const {
  const auto found = lower_bound(key);
  if (found == entries_.end() || found->first != key) throw std::out_of_range("no order entry for that number");
  return found->second;
}

OrderMapTD::iterator OrderMapTD::lower_bound(int32_t key) {
  return std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
}

OrderMapTD::const_iterator OrderMapTD::lower_bound(int32_t key) const {
  return std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
}

namespace {

Status RecordOrder(ContentRunTD& run, int32_t kind, int32_t index) {
  PageTD& page = run.page;
  const int32_t sequence = page.sequenceCounter;
  // The item is made already; past the budget the content stops at its next operator.
  (void)ChargeContentItem(run.budget);
  try {
    // Returns early so that replayed items stay out of the page's own order and go to
    // patternOrderMap alone.
    if (run.interp.replayMarker == kPatternReplayMarker) {
      page.patternOrderMap.emplace(sequence, OrderEntryTD{kind, index});
      return Status::kOk;
    }
    page.orderMap.emplace(sequence, OrderEntryTD{kind, index});
    // From depth 2 on the item is in both maps under one number.
    if (run.interp.nestingDepth >= 2) page.nestedOrderMap.emplace(sequence, OrderEntryTD{kind, index});
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  return Status::kOk;
}

}  // namespace

Status RecordContentOrderIndex(DocContextTD* ctx, int32_t kind, int32_t index) {
  ContentRunTD run(ctx);
  return RecordOrder(run, kind, index);
}

Status RecordContentOrder(ContentRunTD& run, int32_t kind) {
  int32_t index = 0;
  switch (kind) {
    case ORDER_PATH:
    case ORDER_CLIP:
      // The path must already be appended: with four paths the index is 3, and an empty list would
      // give -1.
      index = static_cast<int32_t>(run.page.pathList.size()) - 1;
      break;
    case ORDER_CM:
    case ORDER_RESTORE:
    case ORDER_SAVE:
      // Here the record comes before the append: with four items the index is 4, the place the
      // next one will take.
      index = static_cast<int32_t>(run.page.matrixItems.size());
      break;
    case ORDER_FORM_BEGIN:
    case ORDER_FORM_END:
      index = 0;
      break;
    default:
      // Lists kept elsewhere register through RecordContentOrderIndex; an
      // unknown kind is kept only in pattern replay.
      if (run.interp.replayMarker != kPatternReplayMarker) return Status::kOk;
      index = 0;
      break;
  }
  return RecordOrder(run, kind, index);
}
