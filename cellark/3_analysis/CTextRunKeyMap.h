#pragma once
// An ordered map under the tolerant run key that stores a value for a key
// unless a stored key matches it, exactly as find and then emplace on a
// std::pmr::map of that key would (a key emplace finds a match for, after
// find missed one, is matched too), with one descent of the tree for most
// keys.
//
// The key order is not strict, so which stored key a later one matches
// depends on the tree's shape: the map must keep the shape the two calls
// give, node for node.

#include <map>
#include <memory_resource>
#include <utility>

#include "3_analysis/CTextRunKey.h"


template <class Value>
class CTextRunKeyMap {
  // A key looked up by lower_bound; notes whether some node it was
  // compared with was neither below nor above it, or both.
  struct Probe {
    const CTextRunKey& key;
    mutable bool mixed = false;
  };

  struct Order {
    using is_transparent = void;
    bool operator()(const CTextRunKey& a, const CTextRunKey& b) const { return a < b; }
    bool operator()(const CTextRunKey& node, const Probe& probe) const {
      bool below = false;
      if (node.Decided(probe.key, below)) return below;  // and the key is not below the node
      below = node.TolerantLess(probe.key);
      if (below == probe.key.TolerantLess(node)) probe.mixed = true;
      return below;
    }
    bool operator()(const Probe& probe, const CTextRunKey& node) const { return probe.key < node; }
  };

 public:
  using Map = std::pmr::map<CTextRunKey, Value, Order>;

  explicit CTextRunKeyMap(std::pmr::memory_resource* resource)
      : map_(resource) {}

  // The value stored under a key matching `key`, or null once `value` is
  // stored under `key`.
  //
  // lower_bound walks from the root to an empty slot, turning right at
  // each node below the key and left elsewhere; the probe also asks at
  // each node whether the key is below it. If every node on the walk was
  // below the key or above it, and never both:
  // - find fails: whichever of the two questions a search asks, it turns
  //   the same way at each node of this path and meets no node that
  //   matches the key;
  // - emplace, turning left where the key is below a node, walks the same
  //   path to the same slot and stores the key there, as the node before
  //   the slot (the last one the walk turned right at) is below the key;
  // - the slot's neighbours in order are that node and the last one the
  //   walk turned left at, which lower_bound returns. The key lies strictly
  //   between them, so emplace_hint with that bound puts the node just
  //   before it, and between two neighbours a tree has one empty slot:
  //   the one emplace fills, rebalanced from there alike.
  // Where some node was neither or both, the answer depends on how find
  // and emplace each walk, so they are asked in turn.
  Value* FindOrAdd(const CTextRunKey& key, const Value& value) {
    const Probe probe{key};
    const auto bound = map_.lower_bound(probe);
    if (!probe.mixed) {
      map_.emplace_hint(bound, key, value);
      return nullptr;
    }
    const auto found = map_.find(key);
    if (found != map_.end()) return &found->second;
    // emplace's own walk may meet a key that matches where find's missed
    // it: the value is then that key's, as a match, not dropped.
    const auto [at, stored] = map_.emplace(key, value);
    return stored ? nullptr : &at->second;
  }

  bool empty() const { return map_.empty(); }
  size_t size() const { return map_.size(); }
  typename Map::const_iterator begin() const { return map_.begin(); }
  typename Map::const_iterator end() const { return map_.end(); }
  typename Map::const_reverse_iterator rbegin() const { return map_.rbegin(); }

 private:
  Map map_;
};
