#pragma once
// Key of the composer's ruling-line maps: a point whose coordinates match
// within per-coordinate tolerances. The left operand's tolerances decide.

#include <cstdint>

class CToleranceKey {
 public:
  enum Mode : int32_t {
    kXYZ = 0,  // x, y and z are compared
    kXY = 1,   // only x and y
  };

  float x = 0.0f, y = 0.0f, z = 0.0f;
  float tx = 0.0f, ty = 0.0f, tz = 0.0f;
  int32_t mode = kXYZ;

  CToleranceKey() = default;
  CToleranceKey(float x_, float y_, float z_, float tx_, float ty_, float tz_, int32_t mode_)
      : x(x_), y(y_), z(z_), tx(tx_), ty(ty_), tz(tz_), mode(mode_) {}

  // Throws CErrException 5 for a mode other than kXYZ and kXY.
  bool operator<(const CToleranceKey& other) const;
};
