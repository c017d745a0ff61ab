/*
 * Orders a filled rectangle's corners by y, moving x along with y, so x may still descend.
 */
#include "3_analysis/CGRDXFilledRect.h"

#include <utility>

CGRDXFilledRect::CGRDXFilledRect(float x1, float y1, float xb, float yb, const ColorValueTD& c)
    : CGRDXMeta(x1, y1), x2(xb), y2(yb), color(c) {
  if (CFuzzyFloat(y2) < CFuzzyFloat(y)) {
    std::swap(x, x2);
    std::swap(y, y2);
  }
  span = FilledRectSpan{0, y, y2};
}
