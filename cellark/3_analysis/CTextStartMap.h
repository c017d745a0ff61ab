#pragma once
// Runs by start; starts within 0.01 are one key, later runs stored after.
//
// Runs mostly come in order of start. While each new start is not below
// any earlier one, the tolerant multimap would put it last, so a plain list
// in arrival order is the same order; the first run that would go before
// an earlier one moves the list into the multimap, inserted in arrival
// order as before, and the multimap decides from then on.

#include <cstddef>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/text_tolerance.h"


class CTextStartMap {
 public:
  void Add(float start, const CTextRunPtr& run) {
    if (!mapped_ && FLt(start, highest_)) {
      for (auto& entry : arrived_) map_.emplace(entry.first, std::move(entry.second));
      arrived_.clear();
      mapped_ = true;
    }
    if (mapped_) {
      map_.emplace(start, run);
      return;
    }
    // A NaN start never raises the bound: no start compares below it.
    if (start > highest_) highest_ = start;
    arrived_.emplace_back(start, run);
  }

  bool Empty() const { return mapped_ ? map_.empty() : arrived_.empty(); }
  size_t Size() const { return mapped_ ? map_.size() : arrived_.size(); }

  // Keeps the list's storage for the next block.
  void Clear() {
    arrived_.clear();
    map_.clear();
    mapped_ = false;
    highest_ = -std::numeric_limits<float>::infinity();
  }

  // Calls f(run) for every run in order of start.
  template <class F>
  void ForEach(F f) const {
    if (mapped_) {
      for (const auto& entry : map_) f(entry.second);
    } else {
      for (const auto& entry : arrived_) f(entry.second);
    }
  }

 private:
  std::vector<std::pair<float, CTextRunPtr>> arrived_;
  std::multimap<float, CTextRunPtr, FuzzyKeyLess> map_;
  float highest_ = -std::numeric_limits<float>::infinity();
  bool mapped_ = false;
};
