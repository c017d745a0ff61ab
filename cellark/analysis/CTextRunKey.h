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

  CTextRunKey() = default;
  CTextRunKey(float b, float s, float e, float z) : baseline(b), start(s), end(e), size(z) {}
  explicit CTextRunKey(const CGRDXTextRun& run)
      : baseline(run.GetBaseline()), start(run.GetStart()), end(run.GetEnd()), size(run.GetFontSize()) {}

  // Tolerant: used only as the order of those two maps. Inline, as the
  // maps call it many times per run.
  bool operator<(const CTextRunKey& other) const {
    const float t = FMin(size, other.size) / 5.0f;
    if (FLt(baseline, other.baseline - t)) return true;
    if (!FLe(std::fabs(baseline - other.baseline), t)) return false;
    if (FLt(end, other.start)) return true;
    if (FLt(start, other.start - t)) return true;
    if (!FLe(std::fabs(start - other.start), t)) return false;
    return FLt(end, other.end - t);
  }
};

