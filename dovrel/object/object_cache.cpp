/*
 * Keeps two recency lists, split by the small bound, under one map from key to list node. Store,
 * Forget and EvictTo change list, map and byte count together, so each count stays the sum of its
 * list. Refused keys live in a separate set, and a changed stamp empties all of these.
 */
#include "object/object_cache.h"

#include <utility>

namespace {

uint64_t KeyOf(const ObjRefTD& ref) {
  // Both halves pass through uint32_t, since a negative generation would otherwise sign-extend
  // over the object number. Object 5, generation 0 gives 0x500000000.
  return (static_cast<uint64_t>(static_cast<uint32_t>(ref.objectNumber)) << 32) |
         static_cast<uint32_t>(ref.generation);
}

}  // namespace

std::shared_ptr<const PdfValue> CObjectCache::Find(const ObjRefTD& ref) {
  const auto found = entries_.find(KeyOf(ref));
  if (found == entries_.end()) {
    ++misses_;
    return nullptr;
  }
  std::list<Entry>& order = found->second->large ? large_ : order_;
  // Splicing relinks the node in place, so the iterator held in entries_ stays valid.
  order.splice(order.begin(), order, found->second);
  return found->second->value;
}

void CObjectCache::Store(const ObjRefTD& ref, std::shared_ptr<const PdfValue> value, size_t bytes) {
  // The old value goes even when the new one is null or too large to keep, so Find cannot return a
  // replaced value.
  Forget(ref);
  if (value == nullptr) return;
  const bool large = bytes > maxBytes_;
  const size_t bound = large ? largeMaxBytes_ : maxBytes_;
  if (bytes > bound) return;
  std::list<Entry>& order = large ? large_ : order_;
  size_t& held = large ? largeHeldBytes_ : heldBytes_;
  // The check above keeps bytes within bound, so this subtraction cannot wrap.
  EvictTo(&order, &held, bound - bytes);
  order.push_front(Entry{KeyOf(ref), std::move(value), bytes, large});
  entries_[KeyOf(ref)] = order.begin();
  held += bytes;
}

// Drops ref's value, if kept: a reader that enters each object once frees it
// while it is fresh instead of leaving it to be evicted cold.
void CObjectCache::Forget(const ObjRefTD& ref) {
  const auto found = entries_.find(KeyOf(ref));
  if (found == entries_.end()) return;
  const bool large = found->second->large;
  (large ? largeHeldBytes_ : heldBytes_) -= found->second->bytes;
  (large ? large_ : order_).erase(found->second);
  entries_.erase(found);
}

void CObjectCache::Refuse(const ObjRefTD& ref) {
  Forget(ref);
  refused_.insert(KeyOf(ref));
}

bool CObjectCache::IsRefused(const ObjRefTD& ref) const {
  return !refused_.empty() && refused_.count(KeyOf(ref)) != 0;
}

void CObjectCache::Clear() {
  refused_.clear();
  entries_.clear();
  order_.clear();
  large_.clear();
  heldBytes_ = 0;
  largeHeldBytes_ = 0;
}

void CObjectCache::Validate(uint64_t stamp) {
  if (stamp == stamp_) return;
  Clear();
  stamp_ = stamp;
}

void CObjectCache::SetMaxBytes(size_t maxBytes) {
  maxBytes_ = maxBytes;
  EvictTo(&order_, &heldBytes_, maxBytes_);
}

void CObjectCache::SetLargeMaxBytes(size_t largeBytes) {
  largeMaxBytes_ = largeBytes;
  EvictTo(&large_, &largeHeldBytes_, largeMaxBytes_);
}

void CObjectCache::EvictTo(std::list<Entry>* order, size_t* held, size_t bytes) {
  while (*held > bytes && !order->empty()) {
    *held -= order->back().bytes;
    // The key is read from the node itself, so the map entry must go before the node.
    entries_.erase(order->back().key);
    order->pop_back();
  }
}
