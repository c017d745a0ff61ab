#pragma once
// One worksheet column: its edges on the page and whether a cell's text
// fills it.

#include "1_model/CGRDXMeta.h"

class CGRDXSheetColumn {
 public:
  void SetEdges(CFuzzyFloat left, CFuzzyFloat right) {
    left_ = left;
    right_ = right;
    width_ = FuzzyAbs(left - right);
  }
  CFuzzyFloat GetLeft() const { return left_; }
  CFuzzyFloat GetRight() const { return right_; }
  CFuzzyFloat GetWidth() const { return width_; }
  // Either edge 2.99 or more away.
  bool DiffersFrom(const CGRDXSheetColumn& other) const {
    return !(std::fabs(FuzzyDifference(left_, other.left_)) < 3.0 - 0.01 &&
             std::fabs(FuzzyDifference(right_, other.right_)) < 3.0 - 0.01);
  }

  uint8_t pad = 0;

 private:
  CFuzzyFloat left_;
  CFuzzyFloat right_;
  CFuzzyFloat width_;
};

using CGRDXSheetColumnPtr = std::shared_ptr<CGRDXSheetColumn>;
