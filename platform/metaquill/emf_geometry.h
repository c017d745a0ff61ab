#pragma once
// Page points to EMF logical units (1/20 point, y down) and the boxes of
// what is drawn, in page points.

#include <cstdint>

#include "metaquill/emf_records.h"

namespace metaquill {

inline constexpr float kLogicalPerPoint = 20.0f;
// Logical units per device pixel of the 96-dpi reference device.
inline constexpr int32_t kLogicalPerPixel = 15;
// Points beyond this are refused: their logical value would not fit 32 bits.
inline constexpr float kMaxPointMagnitude = 100000000.0f;

// A point in page points to logical units; false when not finite or too far.
[[nodiscard]] bool ToLogical(float x, float y, PointL& out);

// An axis-aligned box in page points; empty until a point is added.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;

  void Add(float x, float y);
  void Unite(const Box& other);
  void Intersect(const Box& other);  // empty when they do not meet
  void Widen(float by);
  // The box in device pixels, outward-rounded; {0, 0, -1, -1} when empty.
  RectL DeviceBounds() const;
};

}  // namespace metaquill
