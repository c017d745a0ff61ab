#pragma once
// A cluster of horizontal rulings at one y, built by the page composer and
// numbered 1..n; rows and cells refer to their groups above and below.

#include <vector>

#include "3_analysis/CGRDXLine.h"

class CGRDXLineGroup;
using CGRDXLineGroupPtr = std::shared_ptr<CGRDXLineGroup>;

class CGRDXLineGroup final : public CGRDXMeta {
 public:
  CGRDXLineGroup() = default;
  CGRDXLineGroup(const CGRDXLineGroup&) = delete;
  CGRDXLineGroup& operator=(const CGRDXLineGroup&) = delete;

  static CGRDXLineGroupPtr Create();

  int GetIndex() override { return index; }
  int GetKind() override { return 3; }

  CFuzzyFloat GetPosition() const { return position; }
  // The first line sets the position; each later one pulls it halfway.
  void AddLine(const CGRDXLinePtr& line);
  // Moves every line of the group to the group's position.
  void SetAllPositions();
  // The index of the last line of the first run of lines (lines chained
  // across gaps below 3.0) that covers more than 60 % of [start, end]; 0
  // when none does. Every line must be horizontal.
  [[nodiscard]] int FindCoveringRule(CFuzzyFloat start, CFuzzyFloat end) const;

  std::vector<CGRDXLinePtr> lines;
  int index = 0;
  CFuzzyFloat position{0.0f};
};
