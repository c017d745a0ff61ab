#pragma once
// Key of a run in a horizontal group's line map and a line's character map:
// ordered by baseline band, then by start, within a fifth of the smaller size.

#include <cmath>

#include "analysis/CGRDXTextRun.h"
#include "analysis/text_tolerance.h"


struct CTextRunKey {
  float baseline = 0.0f;
  float start = 0.0f;
  float end = 0.0f;
  float size = 0.0f;
  float fifth = 0.0f;  // size / 5, the tolerance when this size is the smaller

  CTextRunKey() = default;
  CTextRunKey(float b, float s, float e, float z) : baseline(b), start(s), end(e), size(z), fifth(z / 5.0f) {}
  explicit CTextRunKey(const CGRDXTextRun& run)
      : CTextRunKey(run.GetBaseline(), run.GetStart(), run.GetEnd(), run.GetFontSize()) {}

  // Tolerant: used only as the order of those two maps. Inline, as the
  // maps call it many times per run; the fifth of the smaller size is
  // FMin(size, other.size) / 5 without a division on every call.
  bool operator<(const CTextRunKey& other) const {
    const float t = FGt(size, other.size) ? other.fifth : fifth;
    if (FLt(baseline, other.baseline - t)) return true;
    if (!FLe(std::fabs(baseline - other.baseline), t)) return false;
    if (FLt(end, other.start)) return true;
    if (FLt(start, other.start - t)) return true;
    if (!FLe(std::fabs(start - other.start), t)) return false;
    return FLt(end, other.end - t);
  }
};

