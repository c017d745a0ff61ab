#pragma once
// Decoded data of image XObjects drawn on more than one page. A page reads
// its images afresh (names and colour spaces are page resources), but what
// the decoding filters make of an image's stream depends only on that
// stream, its filter parameters and the sizes its dictionary gives: a logo
// repeated on every page is decoded twice per document. The first decode
// only notes the image: keeping every image's samples would hold memory
// (and touch fresh pages) for images that are never drawn again.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "decode/filter_list.h"

struct ByteBufferTD;

class ImageChainCacheTD {
 public:
  // Everything the chain's output depends on.
  struct Key {
    ObjRefTD ref{};
    int32_t components = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerComponent = 0;
    bool pixelsUnwanted = false;
    bool samplesUnheld = false;           // only the output's length is asked for
    std::vector<FilterParamsTD> filters;  // as read from the dictionary
  };
  struct Entry {
    Key key;
    bool held = false;                    // the output below is kept (the second decode)
    std::vector<uint8_t> bytes;           // the chain's output (empty when unheld)
    int32_t unheldLength = 0;             // its length, for a key with samplesUnheld
    int32_t position = 0;                 // and its read position
    std::vector<FilterParamsTD> filters;  // the entries as the chain left them
  };

  static constexpr size_t kMostEntryBytes = size_t{4} << 20;
  static constexpr size_t kMostBytes = size_t{16} << 20;
  static constexpr size_t kMostEntries = 256;

  // Chains of byte decoders only: their output follows from the data and the
  // parameters alone (DCT, JPX and CCITT steps also look at the image record
  // or are cheap without pixels; JBIG2 entries own their globals).
  [[nodiscard]] static bool CanKeep(const FilterListTD& list);

  // The kept output for the key; null when there is none.
  [[nodiscard]] const Entry* Find(const Key& key) const;
  // After a successful chain: notes the image the first time, keeps a copy
  // of its output the second time; past the bounds nothing is kept.
  void Store(const Key& key, const ByteBufferTD& output, const FilterListTD& after);
  // The same for a chain whose output was counted, not kept (no bytes to hold).
  void StoreLength(const Key& key, int32_t length, const FilterListTD& after);
  void Clear();

 private:
  // The entry to fill on the second decode; null after noting a new key,
  // when it is held already or when the list is full.
  Entry* EntryToHold(const Key& key);

  std::multimap<int32_t, Entry> entries_;  // by object number
  size_t bytes_ = 0;
};
