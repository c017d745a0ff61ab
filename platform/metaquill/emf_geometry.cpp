/*
 * Converts page points to EMF integer units and keeps the bounding boxes of drawn content. Boxes
 * stay in float points while they grow, meet or widen, and are rounded to device pixels only in
 * DeviceBounds. The empty flag, not the coordinates, tells whether a box holds anything.
 */
#include "metaquill/emf_geometry.h"

#include <algorithm>
#include <cmath>

namespace metaquill {

bool ToLogical(float x, float y, PointL& out) {
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  if (std::fabs(x) > kMaxPointMagnitude || std::fabs(y) > kMaxPointMagnitude) return false;
  // At the limit, 100000000 * 20 = 2000000000 still fits a signed 32-bit value.
  out.x = static_cast<int32_t>(std::lround(double(x) * kLogicalPerPoint));
  out.y = static_cast<int32_t>(std::lround(double(y) * kLogicalPerPoint));
  return true;
}

void Box::Add(float x, float y) {
  if (empty) {
    left = right = x;
    top = bottom = y;
    empty = false;
    return;
  }
  left = std::min(left, x);
  right = std::max(right, x);
  top = std::min(top, y);
  bottom = std::max(bottom, y);
}

void Box::Unite(const Box& other) {
  if (other.empty) return;
  Add(other.left, other.top);
  Add(other.right, other.bottom);
}

void Box::Intersect(const Box& other) {
  if (empty) return;
  if (other.empty) {
    *this = Box{};
    return;
  }
  left = std::max(left, other.left);
  top = std::max(top, other.top);
  right = std::min(right, other.right);
  bottom = std::min(bottom, other.bottom);
  // Boxes that just touch keep a box of zero width or height, which is not empty.
  if (left > right || top > bottom) *this = Box{};
}

void Box::Widen(float by) {
  // The negated test also turns away NaN.
  if (empty || !(by > 0)) return;
  left -= by;
  top -= by;
  right += by;
  bottom += by;
}

RectL Box::DeviceBounds() const {
  if (empty) return RectL{0, 0, -1, -1};
  // 20 / 15 pixels per point, so 72 points make 96 pixels.
  const double scale = double(kLogicalPerPoint) / kLogicalPerPixel;
  return RectL{static_cast<int32_t>(std::floor(left * scale)), static_cast<int32_t>(std::floor(top * scale)),
               static_cast<int32_t>(std::ceil(right * scale)), static_cast<int32_t>(std::ceil(bottom * scale))};
}

}  // namespace metaquill
