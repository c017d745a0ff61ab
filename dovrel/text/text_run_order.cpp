/*
 * Two separate passes over a list of run pointers that may hold nulls. The merge walks the list
 * once and compares run f with the last one kept, r, by position and bytes; on a whole, leading or
 * trailing match the doubled part is cut from one and the other turns bold. The sort permutes the
 * pointers among the slots that are not null, by a pairwise test or, for long lists, by plain
 * coordinates.
 */
#include "text/text_run_order.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dovrel/pdf_content.h>

#include "text/page_run.h"
#include "text/text_bounds.h"

namespace {

constexpr uint8_t kBoldStyle = 0x1;

// A single zero byte also counts as no text. Runs that pass as non-empty have non-null data, which
// the byte comparisons below rely on.
bool IsEmptyRun(const PageRunTD* run) {
  return run->text.length <= 0 || run->text.data == nullptr || (run->text.data[0] == 0 && run->text.length < 2);
}

bool SameBytes(const PageRunTD* a, const PageRunTD* b) {
  return a->text.length == b->text.length && std::memcmp(a->text.data, b->text.data, a->text.length) == 0;
}

// Strictly shorter, so cutting the part away leaves at least one byte.
bool StartsWith(const PageRunTD* whole, const PageRunTD* part) {
  return part->text.length < whole->text.length &&
         std::memcmp(whole->text.data, part->text.data, part->text.length) == 0;
}

bool EndsWith(const PageRunTD* whole, const PageRunTD* part) {
  return part->text.length < whole->text.length &&
         std::memcmp(whole->text.data + (whole->text.length - part->text.length), part->text.data,
                     part->text.length) == 0;
}

void EmptyRunText(PageRunTD* run) {
  run->text.length = 0;
  run->text.position = 0;
  if (run->text.data != nullptr) run->text.data[0] = 0;
}

// Glyph ends of the units that stay when `bytes` bytes are cut from the
// front (the others are shifted back by shift) or from the back.
void CutGlyphEnds(PageRunTD* run, int32_t oldLength, int32_t bytes, bool front, float shift) {
  if (run->trailingBlock == nullptr || run->glyphEndCount <= 0 || oldLength <= 0) return;
  // Bytes become glyph ends in proportion: cutting 2 of 6 bytes from a run with 3 ends drops 1.
  // The 64-bit product avoids overflow.
  const int64_t cut = static_cast<int64_t>(bytes) * run->glyphEndCount / oldLength;
  const int32_t keep = static_cast<int32_t>(std::clamp<int64_t>(run->glyphEndCount - cut, 0, run->glyphEndCount));
  if (front) {
    std::memmove(run->trailingBlock, run->trailingBlock + (run->glyphEndCount - keep),
                 static_cast<size_t>(keep) * sizeof(float));
    // Ends count from the run's origin, which the caller moves by shift.
    for (int32_t k = 0; k < keep; ++k) run->trailingBlock[k] -= shift;
  }
  run->glyphEndCount = keep;
}

// Allows 15% of the scaled font size: scale 1 at size 12 gives 1.8. In text turned by 90 degrees
// the primary entry is near zero, so the secondary supplies the scale.
float Tolerance(float primary, float secondary, float size) {
  const float m = std::fabs(primary) <= 0.01f ? secondary : primary;
  return std::fabs(m) * size * 0.15f;
}

float LineHeight(const PageRunTD* run) {
  const MatrixTD& m = run->item.textMatrix;
  return std::max(std::fabs(m.c), std::fabs(m.d)) * run->item.fontSize;
}

// What the reading-order test reads of a run, kept side by side so the
// quadratic pass below walks one small array instead of the runs.
struct OrderKey {
  float x;
  float y;
  float height;
  float advance;
};

OrderKey KeyOf(const PageRunTD* run) {
  return OrderKey{run->item.originX, run->item.originY, LineHeight(run), run->item.advance};
}

// Whether q comes before p in reading order.
bool ComesBefore(const OrderKey& p, const OrderKey& q) {
  const float px = p.x, py = p.y;
  const float qx = q.x, qy = q.y;
  const float hp = p.height;
  const float hq = q.height;
  if (py == qy) return qx < px;
  // Near enough to be one line. A q starting slightly to the right still goes first if under half
  // as wide: with hp 10, p at x 100 and 50 wide, q at 101 and 20 wide does.
  if (std::fabs(py - qy) < 0.4f * hp) {
    if (qx < px) return true;
    return px <= qx && qx - px < 0.2f * hp && 2.0f * q.advance < p.advance;
  }
  // For equal positive heights these three tests settle what remains; the last line needs a q
  // under a fifth, or over 1.8 times, the height of p.
  if (py < qy && qy + 0.5f * hq > py + hp) return true;
  if (py < qy && qy + 0.5f * hq >= py + 0.5f * hp) return false;
  if (py > qy && qy + 0.5f * hq <= py + 0.5f * hp) return false;
  // Overlapping lines: only a run starting well to the left goes first.
  return qx < px - 0.6f * hp;
}

}  // namespace

void MergeDuplicateTextRuns(std::vector<PageRunTD*>& runs) {
  if (runs.size() < 2) return;
  PageRunTD* r = runs[0];
  for (size_t i = 1; i < runs.size(); ++i) {
    PageRunTD* f = runs[i];
    if (f == nullptr) continue;
    if (r == nullptr || IsEmptyRun(r)) {
      r = f;
      continue;
    }
    // An empty run, or a lone space, changes nothing.
    if (IsEmptyRun(f)) continue;
    // r stays current, so the run after the space is still compared with it.
    if (f->text.length == 1 && f->text.data[0] == 0x20) continue;
    const MatrixTD& m = f->item.textMatrix;
    const float tolX = Tolerance(m.a, m.b, f->item.fontSize);
    const float tolY = Tolerance(m.d, m.c, f->item.fontSize);
    const float dx = std::fabs(r->item.originX - f->item.originX);
    const float dy = std::fabs(r->item.originY - f->item.originY);
    if (dx < tolX && dy < tolY && SameBytes(r, f)) {
      // r keeps its text but takes f's position and look, so the bold bit must be set after the
      // copy. A third copy then merges into r too.
      EmptyRunText(f);
      r->item = f->item;
      r->item.style |= kBoldStyle;
      continue;
    }
    if (dx < tolX && dy < tolY && StartsWith(f, r)) {
      r->item.style |= kBoldStyle;
      const int32_t n = r->words[0];
      const float tz = r->item.horizontalScaling;
      // Width of r's text at f's character spacing: advance 30, n 3, scaling 100, spacing 1 in r
      // and 0 in f give 30 - 3 + 0 = 27.
      const float s = r->item.advance - n * tz * r->item.charSpacing * 0.01f + n * tz * f->item.charSpacing * 0.01f;
      f->item.originX += s;
      f->item.advance -= s;
      f->words[0] = std::max(0, f->words[0] - n);
      f->item.originY = r->item.originY;
      const int32_t oldLength = f->text.length;
      const int32_t keep = oldLength - r->text.length;
      std::memmove(f->text.data, f->text.data + r->text.length, static_cast<size_t>(keep));
      std::memset(f->text.data + keep, 0, static_cast<size_t>(oldLength - keep));
      f->text.length = keep;
      f->text.position = keep;
      CutGlyphEnds(f, oldLength, r->text.length, true, s);
      r = f;
      continue;
    }
    const float endGap = std::fabs((r->item.originX + r->item.advance) - (f->item.originX + f->item.advance));
    if (endGap < tolX && dy < tolY && EndsWith(r, f)) {
      f->item.style |= kBoldStyle;
      const int32_t n = f->words[0];
      const float tz = r->item.horizontalScaling;
      // The mirror case: f's width at r's spacing, because it comes off r's advance.
      const float s = f->item.advance - n * tz * f->item.charSpacing * 0.01f + n * tz * r->item.charSpacing * 0.01f;
      r->item.advance -= s;
      r->words[0] = std::max(0, r->words[0] - n);
      const int32_t oldLength = r->text.length;
      const int32_t keep = oldLength - f->text.length;
      std::memset(r->text.data + keep, 0, static_cast<size_t>(oldLength - keep));
      r->text.length = keep;
      r->text.position = keep;
      CutGlyphEnds(r, oldLength, f->text.length, false, 0.0f);
      r = f;
      continue;
    }
    r = f;
  }
}

void SortTextRuns(std::vector<PageRunTD*>& runs) {
  const size_t n = runs.size();
  // The runs trade places whole; the order map keeps its entries, so each
  // text slot of the delivery then holds the next run in reading order.
  std::vector<size_t> live;
  live.reserve(n);
  for (size_t k = 0; k < n; ++k) {
    if (runs[k] != nullptr) live.push_back(k);
  }
  std::vector<PageRunTD*> ordered;
  ordered.reserve(live.size());
  for (size_t k : live) ordered.push_back(runs[k]);

  // The pairwise pass is quadratic, so long lists sort by exact coordinates, larger y first; runs
  // at the same point keep their list order.
  if (ordered.size() > kMaxSelectionOrderedRuns) {
    std::stable_sort(ordered.begin(), ordered.end(), [](const PageRunTD* a, const PageRunTD* b) {
      if (a->item.originY != b->item.originY) return a->item.originY > b->item.originY;
      return a->item.originX < b->item.originX;
    });
  } else {
    std::vector<OrderKey> keys;
    keys.reserve(ordered.size());
    for (const PageRunTD* run : ordered) keys.push_back(KeyOf(run));
    // Selection instead of std::sort, because ComesBefore is no strict ordering: in the narrow-run
    // case two runs can each precede the other. Keys and runs must be swapped together.
    for (size_t k = 0; k < keys.size(); ++k) {
      size_t best = k;
      for (size_t j = k + 1; j < keys.size(); ++j) {
        if (ComesBefore(keys[best], keys[j])) best = j;
      }
      if (best != k) {
        std::swap(keys[k], keys[best]);
        std::swap(ordered[k], ordered[best]);
      }
    }
  }
  for (size_t i = 0; i < live.size(); ++i) runs[live[i]] = ordered[i];
}
