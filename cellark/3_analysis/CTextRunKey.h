#pragma once
// Key of a run in a horizontal group's line map and a line's character map:
// ordered by baseline band, then by start, within a fifth of the smaller size.

#include <algorithm>
#include <cmath>
#include <limits>

#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/text_tolerance.h"


struct CTextRunKey {
  float baseline = 0.0f;
  float start = 0.0f;
  float end = 0.0f;
  float size = 0.0f;
  float fifth = 0.0f;  // size / 5, the tolerance when this size is the smaller
  float reach = 0.0f;  // see Decided(); infinite for a key outside its bounds

  CTextRunKey() : CTextRunKey(0.0f, 0.0f, 0.0f, 0.0f) {}
  CTextRunKey(float b, float s, float e, float z) : baseline(b), start(s), end(e), size(z), fifth(z / 5.0f) {
    const bool tame = std::fabs(b) <= kBound && std::fabs(s) <= kBound && e >= s && fifth >= 0.0f && fifth <= kBound;
    reach = tame ? fifth + 0.25f : std::numeric_limits<float>::infinity();
  }
  explicit CTextRunKey(const CGRDXTextRun& run)
      : CTextRunKey(run.GetBaseline(), run.GetStart(), run.GetEnd(), run.GetFontSize()) {}

  // Tolerant: used only as the order of those two maps. Inline, as the
  // maps call it many times per run.
  bool operator<(const CTextRunKey& other) const {
    bool below = false;
    if (Decided(other, below)) return below;
    return TolerantLess(other);
  }

  // Two keys far apart are ordered by the sign of their distance, and then
  // each is below the other exactly when the other is not.
  //
  // Why that is the tolerant answer: both keys are tame (baseline and start
  // within kBound, 0 <= fifth <= kBound, end >= start), so every float sum
  // or difference these cases rest on lies within 2^17 and is rounded by at
  // most 2^-8, and the double differences of those floats are exact to far
  // less. m = max(reach) >= t + 0.25 - 2^-8 for either tolerance t the two
  // directions use (one of the fifths, so t >= 0). If the baselines differ
  // by more than m, the lower key is below the other's band by more than
  // 0.2 and the higher one outside the band by more than 0.2, whichever t.
  // On one baseline both keys are inside the band (x - (x - t) >= 0 and
  // |0| <= t); if the starts then differ by more than m, the lower key is
  // below by its start test, and the higher one ends at or after its own
  // start, beyond the lower start, so no test puts it below.
  bool Decided(const CTextRunKey& other, bool& below) const {
    const float m = std::max(reach, other.reach);
    const float db = baseline - other.baseline;
    if (std::fabs(db) > m) {
      below = db < 0.0f;
      return true;
    }
    if (baseline != other.baseline) return false;
    const float ds = start - other.start;
    if (std::fabs(ds) > m) {
      below = ds < 0.0f;
      return true;
    }
    return false;
  }

  // The order itself: the fifth of the smaller size is FMin(size,
  // other.size) / 5 without a division on every call.
  bool TolerantLess(const CTextRunKey& other) const {
    const float t = FGt(size, other.size) ? other.fifth : fifth;
    if (FLt(baseline, other.baseline - t)) return true;
    if (!FLe(std::fabs(baseline - other.baseline), t)) return false;
    if (FLt(end, other.start)) return true;
    if (FLt(start, other.start - t)) return true;
    if (!FLe(std::fabs(start - other.start), t)) return false;
    return FLt(end, other.end - t);
  }

  static constexpr float kBound = 65536.0f;
};
