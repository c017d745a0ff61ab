#pragma once
// Key of the composer's ruling-line maps: a point whose coordinates match
// within per-coordinate tolerances. The left operand's tolerances decide.

#include <cmath>
#include <cstdint>

#include "1_model/CFuzzyFloat.h"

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

  // Throws CErrException 5 for a mode other than kXYZ and kXY. Inline, as
  // the ruling maps call it many times per line.
  bool operator<(const CToleranceKey& b) const {
    if (mode != kXYZ && mode != kXY) ThrowBadMode();
    if (CFuzzyFloat(x) < b.x - tx) return true;
    if (!WithinTolerance(std::fabs(x - b.x) - tx)) return false;
    if (mode == kXY) return CFuzzyFloat(y) < b.y - ty;
    if (CFuzzyFloat(y) < b.y - ty) return true;
    if (!WithinTolerance(std::fabs(y - b.y) - ty)) return false;
    return CFuzzyFloat(z) < b.z - tz;
  }

 private:
  // e lies within the tolerance below or at 0: the coordinate matches.
  static bool WithinTolerance(float e) { return CFuzzyFloat(e) < 0.0f || CFuzzyFloat(e) == 0.0f; }
  [[noreturn]] static void ThrowBadMode();
};
