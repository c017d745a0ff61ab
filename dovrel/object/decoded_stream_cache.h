#pragma once
// Decoded bytes of streams read before, found again by their encoded bytes
// and filter chain. Objects stored in an object stream are read one at a
// time, and each read would otherwise decode the whole object stream again.
// An entry is used only when the encoded bytes (as the filters receive them,
// after decryption) and every filter parameter are the same, so what it
// gives is what decoding would give. Bounded in entries and bytes; the
// least recently used entry goes first.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode/filter_list.h"
#include "object/object_bounds.h"

struct ByteBufferTD;

class CDecodedStreamCache {
 public:
  static constexpr size_t kDefaultMaxEntries = kDecodedStreamCacheEntries;
  static constexpr size_t kDefaultMaxBytes = kDecodedStreamCacheBytes;

  explicit CDecodedStreamCache(size_t maxEntries = kDefaultMaxEntries, size_t maxBytes = kDefaultMaxBytes);

  // False for a chain whose result cannot be told by its parameters alone
  // (one that carries JBIG2 globals): such a stream is neither found nor kept.
  [[nodiscard]] static bool CanKeep(const FilterListTD& list);
  // When bytes decoded before with this chain are kept for `encoded`, puts
  // them into *out (length and position as decoding left them) and answers
  // true. False leaves *out as it was (also when memory for it runs out).
  [[nodiscard]] bool Find(const ByteBufferTD& encoded, const FilterListTD& list, ByteBufferTD* out);
  // Keeps decoded as the result of the chain over encoded; list is the
  // chain as it stood before decoding (a codec may fill in defaults).
  void Store(const std::vector<uint8_t>& encoded, const FilterListTD& list, const ByteBufferTD& decoded);
  // The kept decoded bytes themselves, followed by one zero byte, or null
  // when none are kept. Nothing is copied: a stream read again and again
  // (a form drawn many times) shares one block, which stays valid while the
  // caller holds it, even after the entry is dropped.
  [[nodiscard]] std::shared_ptr<const std::vector<uint8_t>> Share(const ByteBufferTD& encoded,
                                                                  const FilterListTD& list);
  void Clear();

 private:
  struct Entry {
    std::vector<FilterParamsTD> filters;
    std::vector<uint8_t> encoded;
    std::shared_ptr<const std::vector<uint8_t>> decoded;  // the bytes and one zero after them
    int32_t position = 0;  // of the decoded buffer
    uint64_t lastUse = 0;
  };

  size_t maxEntries_;
  size_t maxBytes_;
  size_t heldBytes_ = 0;
  uint64_t useClock_ = 0;
  std::vector<Entry> entries_;

  Entry* Match(const ByteBufferTD& encoded, const FilterListTD& list);
};
