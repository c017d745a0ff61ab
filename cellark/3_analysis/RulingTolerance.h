#pragma once
// Shared converter types as the ruling analysis uses them, and the few
// tolerance phrases its rules are written in.

#include <cmath>

#include "1_model/CGRDXMeta.h"
#include "1_model/CPathShape.h"
#include "2_gate/CUtility.h"

// The float a tolerant value holds.
inline float Val(const CFuzzyFloat& v) { return v.Value(); }

// |d| is at most t give or take the tolerance: |d| - t < -tol or ||d| - t| <= tol.
inline bool WithinTol(const CFuzzyFloat& d, float t) {
  const CFuzzyFloat a = FuzzyAbs(d);
  return a < CFuzzyFloat(t) || a == CFuzzyFloat(t);
}

// A magnitude below the tolerance counts as 0.
inline float SnapZero(float v) { return std::fabs(v) < 0.01f ? 0.0f : v; }
