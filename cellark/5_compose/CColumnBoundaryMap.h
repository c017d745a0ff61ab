#pragma once
// The column boundaries of a table: x values, two within kBoundaryMerge
// (and the tolerance) of each other being one boundary, of which the smaller
// is kept.

#include <map>

#include "1_model/CGRDXMeta.h"
#include "5_compose/grid_tolerance.h"

struct BoundaryKeyLess {
  bool operator()(CFuzzyFloat a, CFuzzyFloat b) const {
    return static_cast<double>(a.Value()) < static_cast<double>(b.Value()) - static_cast<double>(kBoundaryMerge) -
                                                static_cast<double>(CFuzzyFloat::kTolerance);
  }
};

class CColumnBoundaryMap {
 public:
  using Map = std::map<CFuzzyFloat, float, BoundaryKeyLess>;

  void Add(float x) {
    auto it = map_.find(CFuzzyFloat(x));
    if (it == map_.end()) {
      map_.emplace(CFuzzyFloat(x), x);
    } else if (it->first > CFuzzyFloat(x)) {
      map_.erase(it);
      map_.emplace(CFuzzyFloat(x), x);
    }
  }
  [[nodiscard]] bool Holds(float x) const { return map_.count(CFuzzyFloat(x)) != 0; }
  [[nodiscard]] size_t Size() const { return map_.size(); }
  [[nodiscard]] bool Empty() const { return map_.empty(); }
  const Map& Boundaries() const { return map_; }
  void Clear() { map_.clear(); }

 private:
  Map map_;
};
