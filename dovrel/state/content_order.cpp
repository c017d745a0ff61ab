/*
 * Keeps the order entries in one vector sorted by key, so lookups are binary searches and a walk
 * runs in ascending number. An insertion goes in at its sorted place and may invalidate iterators
 * and references handed out earlier.
 */
#include "state/content_order.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

bool KeyLess(const OrderMapTD::value_type& e, int32_t key) { return e.first < key; }

}  // namespace

bool OrderMapTD::emplace(int32_t key, OrderEntryTD entry) {
  // With keys 3 and 7 held, 9 is appended here without a search, while 5 goes on to the search and
  // lands before 7.
  if (entries_.empty() || entries_.back().first < key) {
    entries_.emplace_back(key, entry);
    return true;
  }
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
  if (at != entries_.end() && at->first == key) return false;
  entries_.emplace(at, key, entry);
  return true;
}

OrderEntryTD& OrderMapTD::operator[](int32_t key) {
  auto at = lower_bound(key);
  // Taking the returned iterator matters: the insertion may reallocate and leave the old one
  // dangling.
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
