#pragma once
// Parsed objects of one document, kept by reference and bounded by the bytes
// they hold: the least recently used goes first. A document of a million
// small objects keeps only as many as the bound allows; one larger than the
// whole bound is handed out but not kept.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include <dovrel/pdf_basic_types.h>

#include "object/object_bounds.h"
#include "object/pdf_value.h"

class CObjectCache {
 public:
  static constexpr size_t kDefaultMaxBytes = kObjectCacheBytes;

  explicit CObjectCache(size_t maxBytes = kDefaultMaxBytes) : maxBytes_(maxBytes) {}
  CObjectCache(const CObjectCache&) = delete;
  CObjectCache& operator=(const CObjectCache&) = delete;

  // The kept value of ref (now the most recently used), or null.
  [[nodiscard]] std::shared_ptr<const PdfValue> Find(const ObjRefTD& ref);
  // Keeps value for ref, counted as `bytes`, evicting what the bound needs.
  void Store(const ObjRefTD& ref, std::shared_ptr<const PdfValue> value, size_t bytes);
  void Forget(const ObjRefTD& ref);
  // Forgets everything (the cross-reference or the decryption changed).
  void Clear();
  // Forgets everything when stamp differs from the one the kept values were
  // read under (strings are decrypted when parsed: a new key or state makes
  // them stale).
  void Validate(uint64_t stamp);
  void SetMaxBytes(size_t maxBytes);

  size_t heldBytes() const { return heldBytes_; }
  size_t count() const { return entries_.size(); }
  size_t maxBytes() const { return maxBytes_; }

 private:
  struct Entry {
    uint64_t key = 0;
    std::shared_ptr<const PdfValue> value;
    size_t bytes = 0;
  };
  void EvictTo(size_t bytes);

  size_t maxBytes_;
  size_t heldBytes_ = 0;
  uint64_t stamp_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::unordered_map<uint64_t, std::list<Entry>::iterator> entries_;
};
