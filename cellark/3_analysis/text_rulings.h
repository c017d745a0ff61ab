#pragma once
// How the text analysis reads the page's vertical rulings: position (x),
// y range and index number 1..n, in the composer's list order.

#include <algorithm>
#include <vector>

#include "3_analysis/CGRDXGraphic.h"
#include "3_analysis/CGRDXLine.h"
#include "3_analysis/CGRDXLineGroup.h"
#include "3_analysis/text_tolerance.h"


using CRulingList = std::vector<CGRDXLinePtr>;

inline float RulingX(const CGRDXLine& line) { return Val(line.GetPosition()); }
inline float RulingStart(const CGRDXLine& line) { return Val(line.GetStart()); }
inline float RulingEnd(const CGRDXLine& line) { return Val(line.GetEnd()); }
inline int RulingIndex(const CGRDXLine& line) { return line.index; }

// Texts of a column align with a ruling within this, in points.
constexpr float kRulingEdgeReach = 2.0f;

// Whether one drawn cell holds a gap between texts of a row (its top and
// baseline given), the texts reaching from `first` to `last`: a ruling
// over the row at or before the first text and one at or after the last,
// none inside the gap.
inline bool InOneDrawnCell(const CRulingList& rulings, float top, float base, float first, float gapStart,
                           float gapEnd, float last) {
  bool before = false;
  bool after = false;
  for (const CGRDXLinePtr& ruling : rulings) {
    if (!ruling) continue;
    const float a = std::min(RulingStart(*ruling), RulingEnd(*ruling));
    const float b = std::max(RulingStart(*ruling), RulingEnd(*ruling));
    if (!(a <= base && b >= top)) continue;
    const float x = RulingX(*ruling);
    if (x > gapStart && x < gapEnd) return false;
    before = before || x <= first + kRulingEdgeReach;
    after = after || x >= last - kRulingEdgeReach;
  }
  return before && after;
}

