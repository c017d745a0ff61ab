#pragma once
// The page's order maps: every item the interpreter makes (text run, image,
// path, clip, annotation, widget, recorded matrix, form begin and end) gets
// a sequence number and an entry {kind, index in that kind's list}; content
// delivery walks the maps to hand the items out in drawing order.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "bytes/status.h"


enum ORDER_KIND : int32_t {
  ORDER_TEXT = 1,
  ORDER_IMAGE = 2,
  ORDER_ANNOTATION = 4,
  ORDER_WIDGET = 5,
  ORDER_PATH = 6,
  ORDER_CLIP = 8,
  ORDER_CM = 21,
  ORDER_RESTORE = 22,
  ORDER_SAVE = 23,
  ORDER_FORM_BEGIN = 31,
  ORDER_FORM_END = 32,
};

struct OrderEntryTD {
  int32_t kind = 0;   // ORDER_KIND
  int32_t index = 0;  // into the list of that kind
};

// Sequence number -> entry, kept sorted by number; an existing number is
// never overwritten. Numbers arrive mostly in increasing order (one per item
// of a page, often tens of thousands), so an entry is nearly always appended
// to one array rather than given a tree node of its own.
class OrderMapTD {
 public:
  using value_type = std::pair<int32_t, OrderEntryTD>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  // Adds key -> entry unless key is present; false when it was. Throws
  // std::bad_alloc as the standard containers do.
  bool emplace(int32_t key, OrderEntryTD entry);
  // The entry of key, made empty when missing.
  OrderEntryTD& operator[](int32_t key);
  // The entry of key; std::out_of_range when missing.
  const OrderEntryTD& at(int32_t key) const;

  iterator lower_bound(int32_t key);
  const_iterator lower_bound(int32_t key) const;
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  // Drops the entries from key on.
  void EraseFrom(int32_t key) { entries_.erase(lower_bound(key), entries_.end()); }

 private:
  std::vector<value_type> entries_;
};

// Value of the replay marker while a pattern cell is replayed.
constexpr int32_t kPatternReplayMarker = 0x1000001;
