/*
 * Gives each header span rows in proportion to its length. Spans are tallied by exact length, and
 * one length with its largest row count becomes the scale. A failed check before out.clear()
 * leaves out untouched, but the row limit can fail with out partly filled.
 */
#include "5_compose/HeaderAreaPlan.h"

#include <cmath>

bool PlanHeaderAreas(const std::vector<CHeaderSpan>& spans, CPendingAreaMap& out) {
  if (spans.empty()) return false;
  struct Tally {
    int count = 0;
    int largestRows = 0;
  };
  std::map<float, Tally> lengths;
  for (const CHeaderSpan& span : spans) {
    const float length = span.endY - span.startY;
    // Every length may become the reference that the plan divides by.
    if (!std::isfinite(length) || !(length > 0.0f) || span.rows < 0) return false;
    Tally& tally = lengths[length];
    if (tally.count == 0 || span.rows > tally.largestRows) tally.largestRows = span.rows;
    ++tally.count;
  }
  // The most frequent length; the smallest among equally frequent ones.
  float reference = lengths.begin()->first;
  Tally chosen = lengths.begin()->second;
  for (const auto& [length, tally] : lengths) {
    if (tally.count > chosen.count) {
      reference = length;
      chosen = tally;
    }
  }
  bool sameRows = true;
  for (const CHeaderSpan& span : spans) sameRows = sameRows && span.rows == spans.front().rows;
  if (sameRows && chosen.count <= lengths.begin()->second.count) return false;
  out.clear();
  const CHeaderSpan* groupStart = nullptr;
  for (const CHeaderSpan& span : spans) {
    // With 4 rows on a reference length of 20, a length of 34 gives 6.8 and is planned as 7; a
    // length of 31 gives 6.2 and stays at 6.
    const double exact = static_cast<double>(chosen.largestRows) * (span.endY - span.startY) / reference;
    if (!std::isfinite(exact) || exact > kMaxPlannedRows + span.rows) return false;
    double whole = std::floor(exact);
    // Float lengths carry noise; a fraction of 0.6 itself adds nothing.
    if (exact - whole > 0.6 + 1e-5) whole += 1.0;
    CPlannedArea area{span.startY, static_cast<int>(whole), span.rows, span.endY};
    if (groupStart == nullptr || groupStart->page != span.page) {
      groupStart = &span;
      // Spans of one page must stand together in the list: coming back to a page later drops the
      // areas planned for it before.
      out[span.page].clear();
    }
    out[span.page].try_emplace(span.startY, area);
  }
  return true;
}
