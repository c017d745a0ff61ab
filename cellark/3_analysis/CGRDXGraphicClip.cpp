// Clipping strokes to the path's clip: a ruling drawn inside a clipping
// region shows only where the region lets it through. Lines are written
// y = m x + c; m = c = 0.01 marks a vertical line.

#include <algorithm>
#include <cmath>

#include "3_analysis/CGRDXGraphic.h"

namespace {

// Besides marking vertical lines, this is the tolerance below which LineThrough gives no slope and
// IntersectLines calls two slopes parallel.
constexpr float kVerticalMarker = 0.01f;
constexpr float kAxisSnap = 0.2f;        // segments this close to an axis snap to a rectangular clip
constexpr float kSnapReach = 3.6f;       // ends this close to a clip edge move onto it
constexpr float kClipWidening = 1.0f;

CFuzzyFloat Diff(float a, float b) { return CFuzzyFloat(a) - CFuzzyFloat(b); }

bool IsMarker(float v) { return CFuzzyFloat(v) == CFuzzyFloat(kVerticalMarker); }

bool IsCurve(int op) { return op == SEG_CURVETO || op == SEG_CURVE_V || op == SEG_CURVE_Y; }

bool IsFinite(const CPathPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// One NaN or infinite clip point makes ClipSegment leave the stroke alone, since the min and max
// comparisons further on would give meaningless ends.
bool AllFinite(const std::vector<CPathSegmentPtr>& clip) {
  for (const CPathSegmentPtr& s : clip) {
    for (const CPathPoint& p : s->points) {
      if (!IsFinite(p)) return false;
    }
  }
  return true;
}

bool IsRectangle(const std::vector<CPathSegmentPtr>& clip) {
  return clip.size() == 1 && clip[0]->op == SEG_RECT;
}

// Line through p and q, or the vertical marker when the run in x is too small.
void LineThrough(const CPathPoint& p, const CPathPoint& q, float& m, float& c, bool edgeForm) {
  // For p = (0, 2) and q = (10, 7) the slope is -5 / -10 = 0.5 and the intercept (0 * 7 - 2 * 10)
  // / -10 = 2. The test on the run also keeps the division away from zero.
  if (FuzzyAbs(Diff(p.x, q.x)) > CFuzzyFloat(kVerticalMarker)) {
    m = (p.y - q.y) / (p.x - q.x);
    c = edgeForm ? (q.y * p.x - q.x * p.y) / (p.x - q.x) : (p.x * q.y - p.y * q.x) / (p.x - q.x);
  } else {
    m = c = kVerticalMarker;
  }
}

// Keeps at most two crossings, e0 towards low coordinates and e1 towards high ones. From the third
// on, a crossing must lie further out and be of no lower kind than the one it replaces: with kind
// 2 at (2, 2) and (8, 8), a kind 1 crossing at (9, 9) is dropped, while one of kind 2 becomes e1.
void Record(const ClipCrossing& found, ClipCrossing& e0, ClipCrossing& e1, int& count) {
  const CPathPoint& p = found.point;
  if (count == 0) {
    e0 = found;
    count = 1;
  } else if (count == 1) {
    if (e0.point.x <= p.x && e0.point.y <= p.y) {
      e1 = found;
    } else {
      e1 = e0;
      e0 = found;
    }
    count = 2;
  } else if ((p.x < e0.point.x || p.y < e0.point.y) && found.kind >= e0.kind) {
    e0 = found;
  } else if ((p.x > e1.point.x || p.y > e1.point.y) && found.kind >= e1.kind) {
    e1 = found;
  }
}

bool Between(float v, float a, float b) { return std::min(a, b) <= v && v <= std::max(a, b); }

}  // namespace

// The pointer is borrowed from clipShapes and null means that no clip is set; callers must not
// keep it past a change to that list.
const CPathShape* CGRDXGraphic::LastClipShape() const {
  if (clipShapes.empty()) return nullptr;
  return clipShapes.back().get();
}

// Intersects the two infinite lines, then grades the point: 2 if it lies in the bounding box of a
// and b, otherwise 1 if it lies in that of the edge, otherwise 0. Record ranks crossings by this
// grade.
int CGRDXGraphic::IntersectLines(const CPathPoint& a, const CPathPoint& b, float m, float c, float m2, float c2,
                                 const CPathPoint& e1, const CPathPoint& e2, CPathPoint& out) {
  // Both values must match the marker, so an ordinary line with a slope of 0.01 and another
  // intercept is not taken for vertical.
  const bool segmentVertical = IsMarker(m) && IsMarker(c);
  const bool edgeVertical = IsMarker(m2) && IsMarker(c2);
  if (segmentVertical && edgeVertical) return 0;
  if (!(FuzzyAbs(Diff(m, m2)) > CFuzzyFloat(kVerticalMarker))) return 0;  // parallel
  float x;
  float y;
  if (segmentVertical) {
    x = a.x;
    y = m2 * x + c2;
  } else if (edgeVertical) {
    x = e1.x;
    y = m * x + c;
  } else {
    // Lines y = 0.5x + 2 and y = -0.5x + 10 give x = 8 / 1 = 8 and y = (-1 - 5) / -1 = 6.
    x = (c2 - c) / (m - m2);
    y = (m2 * c - m * c2) / (m2 - m);
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return 0;
  // The point is stored before it is graded, so out may have changed even when the answer is 0;
  // callers check the grade first.
  out = CPathPoint{SnapZero(x), SnapZero(y)};
  if (Between(out.x, a.x, b.x) && Between(out.y, a.y, b.y)) return 2;
  if (Between(out.x, e1.x, e2.x) && Between(out.y, e1.y, e2.y)) return 1;
  return 0;
}

void CGRDXGraphic::CollectClipCrossings(const CPathPoint& a, const CPathPoint& b, float m, float c,
                                        const std::vector<CPathSegmentPtr>& clip, ClipCrossing& e0,
                                        ClipCrossing& e1, int& count) {
  count = 0;
  if (clip.empty() || clip[0]->points.empty()) return;
  // The first segment only supplies the starting point, and edges begin with the second. Segments
  // that are neither moves nor lines add no edge and leave current where it was.
  CPathPoint current = clip[0]->points[0];
  for (size_t i = 1; i < clip.size(); ++i) {
    const CPathSegment& s = *clip[i];
    if (s.points.empty()) continue;
    if (s.op == SEG_MOVETO) {
      current = s.points[0];
    } else if (s.op == SEG_LINETO) {
      const CPathPoint r = s.points[0];
      float m2;
      float c2;
      LineThrough(current, r, m2, c2, true);
      ClipCrossing found;
      found.kind = IntersectLines(a, b, m, c, m2, c2, current, r, found.point);
      if (found.kind > 0) Record(found, e0, e1, count);
      current = r;
    }
  }
}

// Moves the ends of a nearly axis-parallel stroke onto the rectangle. With a clip from x = 0 to
// 100, a horizontal stroke from -10 to 98 becomes 0 to 100, while an end at 50 stays. A stroke
// wholly past one edge collapses onto that edge.
void CGRDXGraphic::SnapToClipRectangle(CPathPoint& a, CPathPoint& b) const {
  const CPathShape* shape = LastClipShape();
  if (shape == nullptr || shape->segments.empty() || shape->segments[0]->points.size() < 2) return;
  const CPathPoint& p = shape->segments[0]->points[0];
  const CPathPoint& q = shape->segments[0]->points[1];
  // The stored corners may come in either order, so they are sorted first.
  const float minX = std::min(p.x, q.x);
  const float maxX = std::max(p.x, q.x);
  const float minY = std::min(p.y, q.y);
  const float maxY = std::max(p.y, q.y);
  const CFuzzyFloat reach(kSnapReach);

  const auto inside = [](float v, float low, float high) {
    return CFuzzyFloat(low - kClipWidening) < CFuzzyFloat(v) && CFuzzyFloat(v) < CFuzzyFloat(high + kClipWidening);
  };
  // The low edge is tried first and wins when both edges are within reach.
  const auto snap = [](float& v, float low, float high) {
    if (CFuzzyFloat(v) < CFuzzyFloat(low + kSnapReach)) {
      v = SnapZero(low);
    } else if (CFuzzyFloat(v + kSnapReach) > CFuzzyFloat(high)) {
      v = SnapZero(high);
    }
  };
  if (FuzzyAbs(Diff(a.x, b.x)) < reach && inside(a.x, minX, maxX)) {
    snap(a.y, minY, maxY);
    snap(b.y, minY, maxY);
  } else if (FuzzyAbs(Diff(a.y, b.y)) < reach && inside(a.y, minY, maxY)) {
    snap(a.x, minX, maxX);
    snap(b.x, minX, maxX);
  }
}

// Changes a and b in place, and every early return before the crossings are collected, apart from
// the snapping one, leaves them as they came.
void CGRDXGraphic::ClipSegment(CPathPoint& a, CPathPoint& b) const {
  const CPathShape* shape = LastClipShape();
  if (shape == nullptr) return;
  const std::vector<CPathSegmentPtr> clip = shape->segments;
  if (clip.empty() || !AllFinite(clip) || !IsFinite(a) || !IsFinite(b)) return;
  const bool rectangle = IsRectangle(clip);
  if (rectangle && clip[0]->points.size() < 2) return;
  if (rectangle && (FuzzyAbs(Diff(a.x, b.x)) < CFuzzyFloat(kAxisSnap) ||
                    FuzzyAbs(Diff(a.y, b.y)) < CFuzzyFloat(kAxisSnap))) {
    SnapToClipRectangle(a, b);
    return;
  }
  if (std::any_of(clip.begin(), clip.end(), [](const CPathSegmentPtr& s) { return IsCurve(s->op); })) return;

  float m;
  float c;
  LineThrough(a, b, m, c, false);
  // The crossing walk reads only moves and lines, so a rectangle is expanded first, in a local
  // shape with its own segment list.
  CPathShape polygon;
  if (rectangle) {
    polygon.kind = shape->kind;
    polygon.segments = clip;
    polygon.ExpandRectangle();
  }
  ClipCrossing e0;
  ClipCrossing e1;
  int count = 0;
  CollectClipCrossings(a, b, m, c, rectangle ? polygon.segments : clip, e0, e1, count);
  if (count == 0) return;
  const int k0 = e0.kind;
  // With a single crossing e1 was never filled, and kind 0 keeps it out of both cases below.
  const int k1 = count > 1 ? e1.kind : 0;

  // One crossing is on the stroke and the other on the clip beyond it, so the end facing away from
  // the second is cut. For a stroke (0, 0) to (10, 10) with crossings at (4, 4) and (20, 20), 20
  // exceeds 10 and a moves to (4, 4).
  if ((k0 == 2 && k1 == 1) || (k0 == 1 && k1 == 2)) {
    const CPathPoint& crossing = k0 == 2 ? e0.point : e1.point;
    const float reference = k0 == 2 ? e1.point.x : e0.point.x;
    CPathPoint* end;
    if (reference > std::max(a.x, b.x)) {
      end = b.x > a.x ? &a : &b;
    } else {
      end = CFuzzyFloat(b.x) < CFuzzyFloat(a.x) ? &a : &b;
    }
    *end = crossing;
  } else if (k0 == 2 && k1 == 2) {
    const CPathPoint low{std::min(e0.point.x, e1.point.x), std::min(e0.point.y, e1.point.y)};
    const CPathPoint high{std::max(e0.point.x, e1.point.x), std::max(e0.point.y, e1.point.y)};
    if (a.x >= b.x) {
      a = high;
      b = low;
    } else {
      a = low;
      b = high;
    }
  }
}

// Clips the four sides separately and rebuilds the corners from the tightest limits. A box (10,
// 10) to (60, 60) in a rectangular clip from 0 to 50 has its bottom and left sides cut at 50 while
// the others stay unchanged, and the minimum of the maxima gives (10, 10) to (50, 50).
void CGRDXGraphic::ClipRectangleSegment(CPathSegment& rect) const {
  if (rect.points.size() < 2) return;
  const float x1 = rect.points[0].x;
  const float y1 = rect.points[0].y;
  const float x2 = rect.points[1].x;
  const float y2 = rect.points[1].y;
  CPathPoint e1a{x1, y1}, e1b{x2, y1};
  CPathPoint e2a{x2, y1}, e2b{x2, y2};
  CPathPoint e3a{x2, y2}, e3b{x1, y2};
  CPathPoint e4a{x1, y2}, e4b{x1, y1};
  ClipSegment(e1a, e1b);
  ClipSegment(e2a, e2b);
  ClipSegment(e3a, e3b);
  ClipSegment(e4a, e4b);
  const CPathPoint first{
      std::max({std::min(e1a.x, e1b.x), std::min(e3a.x, e3b.x), std::min(e4a.x, e2a.x)}),
      std::max({std::min(e4a.y, e4b.y), std::min(e2a.y, e2b.y), std::min(e1a.y, e3b.y)})};
  const CPathPoint second{
      std::min({std::max(e1a.x, e1b.x), std::max(e3a.x, e3b.x), std::max(e4a.x, e2a.x)}),
      std::min({std::max(e4a.y, e4b.y), std::max(e2a.y, e2b.y), std::max(e1a.y, e3b.y)})};
  rect.points[0] = first;
  rect.points[1] = second;
}
