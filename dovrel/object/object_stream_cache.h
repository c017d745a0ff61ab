#pragma once
// Object streams decoded once. Each object stored in an object stream would
// otherwise cost the whole stream: reading and inflating it, then walking
// its offset table from the start. An entry keeps the decoded bytes and the
// table read into an index, and hands the bytes out in place; it is found
// by the object stream's number and file offset under the decryption it
// was decoded with. Bounded in bytes; the least recently used goes first.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "bytes/byte_buffer.h"
#include "bytes/status.h"
#include "object/object_bounds.h"

// The decoded bytes of one object stream and the index of its table.
class CDecodedObjectStream {
 public:
  // Takes the decoded bytes; reads up to count pairs (object number, offset
  // relative to first) of the table at their start.
  CDecodedObjectStream(OwnedByteBuffer bytes, int32_t first, int32_t count);
  CDecodedObjectStream(const CDecodedObjectStream&) = delete;
  CDecodedObjectStream& operator=(const CDecodedObjectStream&) = delete;

  // The bytes of object `number`: the first pair naming it starts it, the
  // next pair (or the end of the data) ends it; white space before that end
  // holds no part of the object and is left out. kSyntax for a table that
  // is malformed where the object is looked for, kRead when it is not listed.
  [[nodiscard]] Status Locate(int32_t number, const uint8_t** body, int32_t* size) const;
  // Whether the table lists the object, as Locate finds it.
  [[nodiscard]] bool Lists(int32_t number) const;
  // The objects the table lists, in table order; a number may repeat.
  [[nodiscard]] const std::vector<int32_t>& Numbers() const { return numbers_; }
  // Whether a prefix of a stream's decoded bytes holds its table and every
  // member it lists whole, so that the bytes after it need not be decoded.
  [[nodiscard]] static bool PrefixHoldsMembers(const ByteBufferTD& prefix, int32_t first, int32_t count);
  // Bytes held: the data and the index.
  [[nodiscard]] size_t HeldBytes() const;

 private:
  OwnedByteBuffer bytes_;
  int32_t first_ = 0;
  int64_t span_ = 0;  // bytes of the data from first on, those not kept included
  bool tableUsable_ = false;  // /First and /N allow a table at all
  bool tableCut_ = false;     // a pair that is no pair of numbers came before the count was read
  std::vector<int32_t> numbers_;  // in table order
  std::vector<int64_t> offsets_;  // relative to first, in table order
  std::vector<int64_t> valueEnds_;  // per table entry: its end less the white space before it
  std::vector<std::pair<int32_t, int32_t>> byNumber_;  // (number, table index), sorted

  // The end of entry index as the table gives it, or -1 when it cannot be told.
  [[nodiscard]] int64_t TableEnd(size_t index) const;
  void FindValueEnds();
  void DropUnserved();
};

class CObjectStreamCache {
 public:
  static constexpr size_t kDefaultMaxBytes = kObjectStreamCacheBytes;
  static constexpr size_t kDefaultMaxEntries = kObjectStreamCacheEntries;

  explicit CObjectStreamCache(size_t maxBytes = kDefaultMaxBytes, size_t maxEntries = kDefaultMaxEntries);
  CObjectStreamCache(const CObjectStreamCache&) = delete;
  CObjectStreamCache& operator=(const CObjectStreamCache&) = delete;

  // The stream kept for object number at file offset (now the most recently
  // used), or null.
  [[nodiscard]] std::shared_ptr<const CDecodedObjectStream> Find(int32_t number, int64_t offset);
  // Keeps a stream, evicting what the bounds need; one larger than the
  // whole bound is not kept.
  void Store(int32_t number, int64_t offset, std::shared_ptr<const CDecodedObjectStream> stream);
  // Before a decoding: the kept streams are cut to half the bound, so they
  // and the stream being decoded stay within one and a half bounds.
  void MakeRoomForDecoding();
  // Forgets everything when stamp differs from the decryption the kept
  // streams were decoded under.
  void Validate(uint64_t stamp);
  void Clear();
  [[nodiscard]] size_t heldBytes() const { return heldBytes_; }

 private:
  struct Entry {
    int32_t number = 0;
    int64_t offset = 0;
    std::shared_ptr<const CDecodedObjectStream> stream;
    size_t bytes = 0;
  };
  void EvictTo(size_t bytes, size_t entries);

  size_t maxBytes_;
  size_t maxEntries_;
  size_t heldBytes_ = 0;
  uint64_t stamp_ = 0;
  std::list<Entry> order_;  // most recently used first
};
