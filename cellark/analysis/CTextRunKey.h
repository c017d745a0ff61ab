#pragma once
// Key of a run in a horizontal group's line map and a line's character map:
// ordered by baseline band, then by start, within a fifth of the smaller size.

#include "analysis/CGRDXTextRun.h"


struct CTextRunKey {
  float baseline = 0.0f;
  float start = 0.0f;
  float end = 0.0f;
  float size = 0.0f;

  CTextRunKey() = default;
  CTextRunKey(float b, float s, float e, float z) : baseline(b), start(s), end(e), size(z) {}
  explicit CTextRunKey(const CGRDXTextRun& run)
      : baseline(run.GetBaseline()), start(run.GetStart()), end(run.GetEnd()), size(run.GetFontSize()) {}

  // Tolerant: used only as the order of those two maps.
  bool operator<(const CTextRunKey& other) const;
};

