/*
 * Compares baselines first and looks at positions only within one baseline band.
 */
#include "analysis/CTextRunKey.h"

#include <cmath>


bool CTextRunKey::operator<(const CTextRunKey& other) const {
  // Sizes 10 and 20 give t = 2: baselines 100 and 101.5 share a band, 103 sorts later.
  const float t = FMin(size, other.size) / 5.0f;
  if (FLt(baseline, other.baseline - t)) return true;
  if (!FLe(std::fabs(baseline - other.baseline), t)) return false;
  if (FLt(end, other.start)) return true;
  if (FLt(start, other.start - t)) return true;
  if (!FLe(std::fabs(start - other.start), t)) return false;
  return FLt(end, other.end - t);
}

