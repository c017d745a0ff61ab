#pragma once
// Clusters of a page's drawings: boxes that overlap by more than 5.0 in
// both directions join one cluster; a box bigger than 0.7 of the page in
// both directions stays alone. The clusters are those of joining each
// seed with every later box it overlaps (the box growing as it goes), then
// merging clusters the same way until a pass changes nothing. A grid index
// over the boxes finds the candidates, so pages of many thousands of
// drawings do not cost a test of every pair.

#include <vector>

#include "3_analysis/CGRDXGraphic.h"

struct CDrawingCluster {
  std::vector<size_t> items;
  CGRDXBox box{};
};

class CDrawingClusters {
 public:
  static constexpr float kOverlap = 5.0f;
  static constexpr float kBigShare = 0.7f;

  [[nodiscard]] static bool Overlap(const CGRDXBox& a, const CGRDXBox& b);
  [[nodiscard]] static CGRDXBox Union(const CGRDXBox& a, const CGRDXBox& b);
  [[nodiscard]] static bool IsBig(const CGRDXBox& box, float pageWidth, float pageHeight);

  // The clusters of the boxes, in order of their first item.
  [[nodiscard]] static std::vector<CDrawingCluster> Find(const std::vector<CGRDXBox>& boxes, float pageWidth,
                                                         float pageHeight);

 private:
  // Groups of entry positions in one list: group g is
  // items[firsts[g], firsts[g + 1]).
  struct Groups {
    std::vector<size_t> items;
    std::vector<size_t> firsts;
    size_t Count() const { return firsts.empty() ? 0 : firsts.size() - 1; }
  };
  // One pass over entries: each entry not yet taken seeds a group that takes
  // every later entry its growing box overlaps.
  static Groups JoinPass(const std::vector<CGRDXBox>& boxes, const std::vector<bool>& big);
};
