#pragma once
// Parsed objects of one document, kept by reference and bounded by the bytes
// they hold: the least recently used goes first. A document of a million
// small objects keeps only as many as the bound allows. A value larger than
// the whole bound (a /Contents array of a million references parses to 72 MB)
// is kept apart, under a bound of its own: pages and forms that share it
// would otherwise each parse it again. One larger than that is handed out
// but not kept.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include <dovrel/pdf_basic_types.h>

#include "object/object_bounds.h"
#include "object/pdf_value.h"

class CObjectCache {
 public:
  static constexpr size_t kDefaultMaxBytes = kObjectCacheBytes;
  static constexpr size_t kDefaultLargeBytes = kObjectCacheLargeBytes;

  explicit CObjectCache(size_t maxBytes = kDefaultMaxBytes, size_t largeBytes = kDefaultLargeBytes)
      : maxBytes_(maxBytes), largeMaxBytes_(largeBytes) {}
  CObjectCache(const CObjectCache&) = delete;
  CObjectCache& operator=(const CObjectCache&) = delete;

  // The kept value of ref (now the most recently used), or null.
  [[nodiscard]] std::shared_ptr<const PdfValue> Find(const ObjRefTD& ref);
  // Keeps value for ref, counted as `bytes`, evicting what the bound needs:
  // from the values past the small bound when it is one of them.
  void Store(const ObjRefTD& ref, std::shared_ptr<const PdfValue> value, size_t bytes);
  void Forget(const ObjRefTD& ref);
  // Marks ref as refused (its value could not be kept whole), so that it is
  // not parsed again; forgotten with everything else by Clear.
  void Refuse(const ObjRefTD& ref);
  [[nodiscard]] bool IsRefused(const ObjRefTD& ref) const;
  // Forgets everything (the cross-reference or the decryption changed).
  void Clear();
  // Forgets everything when stamp differs from the one the kept values were
  // read under (strings are decrypted when parsed: a new key or state makes
  // them stale).
  void Validate(uint64_t stamp);
  void SetMaxBytes(size_t maxBytes);
  void SetLargeMaxBytes(size_t largeBytes);

  // Bytes of the values within the small bound, and of those past it.
  size_t heldBytes() const { return heldBytes_; }
  size_t largeHeldBytes() const { return largeHeldBytes_; }
  size_t count() const { return entries_.size(); }
  size_t maxBytes() const { return maxBytes_; }
  // Lookups that found nothing: each is one parse for LoadObject.
  uint64_t misses() const { return misses_; }

 private:
  struct Entry {
    uint64_t key = 0;
    std::shared_ptr<const PdfValue> value;
    size_t bytes = 0;
    bool large = false;  // past maxBytes_: in large_
  };
  void EvictTo(std::list<Entry>* order, size_t* held, size_t bytes);

  size_t maxBytes_;
  size_t largeMaxBytes_;
  size_t heldBytes_ = 0;
  size_t largeHeldBytes_ = 0;
  uint64_t stamp_ = 0;
  uint64_t misses_ = 0;
  std::list<Entry> order_;  // most recently used first
  std::list<Entry> large_;  // the same, for the values past maxBytes_
  std::unordered_map<uint64_t, std::list<Entry>::iterator> entries_;
  std::unordered_set<uint64_t> refused_;
};
