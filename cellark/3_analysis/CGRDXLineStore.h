#pragma once
// Everything the paths of one page give table detection: ruling lines by
// direction, filled rectangles, one record of the path per exported filled
// rectangle, and the page's solid boxes grouped by fill colour so that
// adjoining boxes of one colour become one box before their sides are taken.

#include <cstdint>
#include <map>
#include <vector>

#include "3_analysis/CGRDXGraphic.h"
#include "3_analysis/CGRDXPathGroup.h"

// Solid boxes group by colour family, then by the colour packed as 8-bit
// R, G, B.
struct CGRDXGroupKey {
  int32_t family = 0;
  uint32_t packed = 0;
  bool operator<(const CGRDXGroupKey& other) const {
    return family != other.family ? family < other.family : packed < other.packed;
  }
  bool operator==(const CGRDXGroupKey&) const = default;
};

class CGRDXLineStore {
 public:
  CGRDXLineStore() = default;
  CGRDXLineStore(const CGRDXLineStore&) = delete;
  CGRDXLineStore& operator=(const CGRDXLineStore&) = delete;

  // Empties the lines, the rectangles, the export list and the path groups.
  void Clear();

  [[nodiscard]] static CGRDXGroupKey GroupKeyOf(const CGRDXGraphic& g);
  // p must be a solid box (IsNotSolidBox answered false); anything else is
  // not grouped.
  void AddPathToGroup(const CGRDXGraphicPtr& p);
  void AddToGroup(CGRDXPathGroup& group, const CGRDXGraphicPtr& p);
  [[nodiscard]] static bool RectanglesAdjoin(const CGRDXGraphic& a, const CGRDXGraphic& b);
  static void UniteRectangle(CGRDXGraphic& a, const CGRDXGraphic& b);
  // Once per page, after its last item: the rulings of every grouped box.
  void ExtractGroupedLines();

  std::vector<CGRDXLinePtr> verticalLines;
  std::vector<CGRDXLinePtr> horizontalLines;
  std::vector<CGRDXRulingPtr> otherLines;
  std::vector<CGRDXFilledRectPtr> filledRects;
  std::vector<std::shared_ptr<CRegionPath>> exportList;
  std::map<CGRDXGroupKey, CGRDXPathGroupPtr> pathGroups;
  std::vector<int> runStarts;  // filled by the page reader

 private:
  void ExtractRulingsToStore(CGRDXGraphic& member);
};
