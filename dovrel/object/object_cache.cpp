#include "object/object_cache.h"

#include <utility>

namespace {

uint64_t KeyOf(const ObjRefTD& ref) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(ref.objectNumber)) << 32) |
         static_cast<uint32_t>(ref.generation);
}

}  // namespace

std::shared_ptr<const PdfValue> CObjectCache::Find(const ObjRefTD& ref) {
  const auto found = entries_.find(KeyOf(ref));
  if (found == entries_.end()) return nullptr;
  order_.splice(order_.begin(), order_, found->second);
  return found->second->value;
}

void CObjectCache::Store(const ObjRefTD& ref, std::shared_ptr<const PdfValue> value, size_t bytes) {
  Forget(ref);
  if (bytes > maxBytes_ || value == nullptr) return;
  EvictTo(maxBytes_ - bytes);
  order_.push_front(Entry{KeyOf(ref), std::move(value), bytes});
  entries_[KeyOf(ref)] = order_.begin();
  heldBytes_ += bytes;
}

// Drops ref's value, if kept: a reader that enters each object once frees it
// while it is fresh instead of leaving it to be evicted cold.
void CObjectCache::Forget(const ObjRefTD& ref) {
  const auto found = entries_.find(KeyOf(ref));
  if (found == entries_.end()) return;
  heldBytes_ -= found->second->bytes;
  order_.erase(found->second);
  entries_.erase(found);
}

void CObjectCache::Clear() {
  entries_.clear();
  order_.clear();
  heldBytes_ = 0;
}

void CObjectCache::Validate(uint64_t stamp) {
  if (stamp == stamp_) return;
  Clear();
  stamp_ = stamp;
}

void CObjectCache::SetMaxBytes(size_t maxBytes) {
  maxBytes_ = maxBytes;
  EvictTo(maxBytes_);
}

void CObjectCache::EvictTo(size_t bytes) {
  while (heldBytes_ > bytes && !order_.empty()) {
    heldBytes_ -= order_.back().bytes;
    entries_.erase(order_.back().key);
    order_.pop_back();
  }
}
