// Path classification: a path's straight strokes, rectangle sides and
// filled boxes become ruling lines and filled rectangles; curves that are not
// rounded box corners, two slanted strokes or scattered curve points make the
// path a drawing, which yields no rulings at all.

#include <algorithm>
#include <cmath>
#include <utility>

#include "3_analysis/CGRDXGraphic.h"

namespace {

constexpr float kAxisTolerance = 5.0f;     // a run this small across makes a line horizontal or vertical
constexpr float kMinLineLength = 1.01f;    // shorter lines are noise (tolerance included: 1.02)
constexpr float kSkipDistance = 1.0f;      // a lineto this short does not count
constexpr float kSkipSameX = 2.0f;         // ... nor a vertical one this short
constexpr float kBoxActive = 0.1f;         // the sub-path box grows only once it left the origin
constexpr float kCurveScatter = 3.0f;      // curve points this close are ignored
constexpr float kCornerTangent = 0.2f;
constexpr float kCornerSide = 1.0f;
constexpr float kTwinBoxes = 3.1f;
constexpr float kNearSpan = 6.0f;
constexpr float kBoxSideSlack = 1.0f;
constexpr float kSmallEvenOddBox = 20.0f;
constexpr float kBarThickness = 1.0f;

CFuzzyFloat Diff(float a, float b) { return CFuzzyFloat(a) - CFuzzyFloat(b); }

// A box reset to zeros is inactive, which is how a rectangle, a curve or a finished closepath
// stops the growth.
bool BoxActive(const CGRDXBox& box) { return std::fabs(box.maxX) > kBoxActive && std::fabs(box.maxY) > kBoxActive; }

// One of the four ways two boxes can be the same box drawn twice.
bool AreTwinBoxes(const CGRDXBox& a, const CGRDXBox& b) {
  const auto close = [](float u, float v) { return std::fabs(u - v) < kTwinBoxes; };
  const float av[4] = {a.minX, a.minY, a.maxX, a.maxY};
  const float bv[4] = {b.minX, b.minY, b.maxX, b.maxY};
  // Pairs the second box as it is, with its x edges swapped, with its y edges swapped, and with
  // both. Rectangle corners are kept in drawing order, so the same box may come with its minimum
  // and maximum exchanged.
  static constexpr int kOrders[4][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}, {0, 3, 2, 1}, {2, 3, 0, 1}};
  for (const auto& order : kOrders) {
    if (close(av[0], bv[order[0]]) && close(av[1], bv[order[1]]) && close(av[2], bv[order[2]]) &&
        close(av[3], bv[order[3]])) {
      return true;
    }
  }
  return false;
}

size_t LineCount(const LineSet& lines) {
  return lines.vertical.size() + lines.horizontal.size() + lines.other.size();
}

}  // namespace

template <typename T>
void CGRDXGraphic::StoreLine(std::vector<std::shared_ptr<T>>& list, std::shared_ptr<T> line, bool fromFillFlag) {
  line->sequence = sequence;
  line->fromFill = fromFillFlag;
  list.push_back(std::move(line));
}

// Returns AddRuling's code, or 0 without points. A segment with two points or more ignores the
// current point.
int CGRDXGraphic::AddRulingFromSegment(const CPathSegment& s, CPathPoint& start, const float& width,
                                       const ColorValueTD& color, bool fromFillFlag) {
  // A one-point segment runs from the current point.
  if (s.points.size() == 1) return AddRuling(start, s.points[0], width, color, fromFillFlag);
  if (s.points.size() >= 2) return AddRuling(s.points[0], s.points[1], width, color, fromFillFlag);
  return 0;
}

int CGRDXGraphic::AddRuling(CPathPoint a, CPathPoint b, const float& width, const ColorValueTD& color,
                            bool fromFillFlag) {
  const int type = LineTypeOfPath();
  // The vertical test comes first, so a run small both ways counts as vertical: 3 across and 4
  // down gives a vertical line.
  if (WithinTol(Diff(a.x, b.x), kAxisTolerance)) {
    // The ends are ordered before the length is measured; a line drawn upwards would otherwise
    // have a negative length and be dropped.
    if (b.y < a.y) std::swap(a, b);
    CGRDXLinePtr line = std::make_shared<CGRDXVertLine>(a, b, type, width, color);
    if (!(Diff(line->Y2(), line->Y1()) > CFuzzyFloat(kMinLineLength))) return 0;
    line->sequence = sequence;
    line->fromFill = fromFillFlag;
    lines.vertical.push_back(line);
    return 1;
  }
  if (WithinTol(Diff(a.y, b.y), kAxisTolerance)) {
    if (b.x < a.x) std::swap(a, b);
    CGRDXLinePtr line = std::make_shared<CGRDXHorzLine>(a, b, type, width, color);
    if (Diff(line->X2(), line->X1()) > CFuzzyFloat(kMinLineLength)) {
      line->sequence = sequence;
      line->fromFill = fromFillFlag;
      lines.horizontal.push_back(line);
    }
    // A stored horizontal line and a dropped one return the same 0; ClassifyPath counts both as
    // straight.
    return 0;
  }
  // Both differences exceed the axis tolerance here, so no minimum length is needed.
  if (b.y < a.y) std::swap(a, b);
  StoreLine<CGRDXRuling>(lines.other, std::make_shared<CGRDXSlantLine>(a, b, type, width, color), fromFillFlag);
  return 2;
}

// A side taken from a fill has the fill colour, any other the stroke colour.
int CGRDXGraphic::AddSideLine(float x1, float y1, float x2, float y2, const float& width, bool fromFillFlag) {
  return AddRuling(CPathPoint{SnapZero(x1), SnapZero(y1)}, CPathPoint{SnapZero(x2), SnapZero(y2)}, width,
                   fromFillFlag ? fillColor : strokeColor, fromFillFlag);
}

void CGRDXGraphic::AddRectangleRulings(const CPathSegment& rect) {
  if (rect.points.size() < 2) return;
  const float x1 = rect.points[0].x;
  const float y1 = rect.points[0].y;
  const float x2 = rect.points[1].x;
  const float y2 = rect.points[1].y;
  const float w = std::fabs(x1 - x2);
  const float h = std::fabs(y1 - y2);
  const bool flag = paintCode == PAINT_FILL || paintCode == PAINT_FILL_EVENODD;
  // A bar thinner than 1 becomes one line along its middle, with the thickness as line width: x
  // from 10 to 10.6 gives a vertical line at 10.3, width 0.6. A speck thin both ways gives
  // nothing.
  const bool thinW = CFuzzyFloat(w) < CFuzzyFloat(kBarThickness);
  const bool thinH = CFuzzyFloat(h) < CFuzzyFloat(kBarThickness);
  if (thinW && thinH) return;
  if (thinW) {
    AddSideLine((x1 + x2) / 2.0f, y1, (x1 + x2) / 2.0f, y2, w, flag);
    return;
  }
  if (thinH) {
    AddSideLine(x1, (y1 + y2) / 2.0f, x2, (y1 + y2) / 2.0f, h, flag);
    return;
  }
  AddSideLine(x1, y1, x2, y1, lineWidth, flag);
  AddSideLine(x2, y1, x2, y2, lineWidth, flag);
  AddSideLine(x1, y2, x2, y2, lineWidth, flag);
  AddSideLine(x1, y1, x1, y2, lineWidth, flag);
  // Paint codes are compared by number, so this depends on the order of the PAINT_ constants.
  // Under a clip the sides are still added, but no filled rectangle is.
  if (paintCode >= PAINT_FILL && clipShapes.empty()) {
    rects.push_back(std::make_shared<CGRDXFilledRect>(x1, y1, x2, y2, fillColor));
  }
}

// The curve must leave p and arrive at its end along an axis, as a quarter circle does. From
// (0,10) with controls (0,4.5) and (4.5,0) to (10,0) it leaves vertically and arrives
// horizontally, so it passes.
bool CGRDXGraphic::IsCornerCurve(const CPathSegment& s, CPathPoint p) {
  if (s.op != SEG_CURVETO || s.points.size() < 3) return false;
  const CPathPoint& c1 = s.points[0];
  const CPathPoint& c2 = s.points[1];
  const CPathPoint& e = s.points[2];
  const CFuzzyFloat tangent(kCornerTangent);
  return (FuzzyAbs(Diff(p.x, c1.x)) < tangent || FuzzyAbs(Diff(p.y, c1.y)) < tangent) &&
         (FuzzyAbs(Diff(e.x, c2.x)) < tangent || FuzzyAbs(Diff(e.y, c2.y)) < tangent);
}

// Replaces the curve by the two straight legs that meet in the square corner. From (0,10) to
// (10,0) with controls (0,4.5) and (4.5,0), that is a vertical line at x 0 and a horizontal one at
// y 0, each 10 long. The legs bypass AddRuling, so its minimum length does not apply to them.
void CGRDXGraphic::SquareCornerCurve(const CPathSegment& s, CPathPoint p) {
  if (s.points.size() < 3) return;
  const CPathPoint& c1 = s.points[0];
  const CPathPoint& c2 = s.points[1];
  const CPathPoint& e = s.points[2];
  const CFuzzyFloat side(kCornerSide);
  const int type = LineTypeOfPath();
  const float top = std::min(p.y, e.y);
  const float bottom = std::max(p.y, e.y);
  const float left = std::min(p.x, e.x);
  const float right = std::max(p.x, e.x);
  if (FuzzyAbs(Diff(p.x, c1.x)) < side || FuzzyAbs(Diff(e.x, c2.x)) < side) {
    // When both ends qualify, the start of the curve decides the position.
    const float at = FuzzyAbs(Diff(p.x, c1.x)) < side ? p.x : e.x;
    StoreLine<CGRDXLine>(lines.vertical,
              std::make_shared<CGRDXVertLine>(CPathPoint{at, top}, CPathPoint{at, bottom}, type, lineWidth, strokeColor),
              false);
  }
  if (FuzzyAbs(Diff(p.y, c1.y)) < side || FuzzyAbs(Diff(e.y, c2.y)) < side) {
    const float at = FuzzyAbs(Diff(p.y, c1.y)) < side ? p.y : e.y;
    StoreLine<CGRDXLine>(lines.horizontal,
              std::make_shared<CGRDXHorzLine>(CPathPoint{left, at}, CPathPoint{right, at}, type, lineWidth, strokeColor),
              false);
  }
}

// Walks the segments once, adding lines and rectangles as it goes while tracking the current
// point, the sub-path's start and its box. Results are appended, so a second call on the same path
// would add them again. When the answer is a drawing, the lines found so far stay in place until
// FinishLines clears them.
int CGRDXGraphic::ClassifyPath() {
  // Coordinates that are not numbers cannot be measured.
  if (!HasFiniteCoordinates()) return kPathNothing;

  CPathPoint current;
  CPathPoint subPathStart;
  CGRDXBox box;
  std::vector<CGRDXBox> closedBoxes;
  int slanted = 0;
  int straight = 0;
  int corners = 0;
  // Only rectangles added by this call may be dropped by the twin test at the end.
  const size_t rectsAtStart = rects.size();

  const auto countResult = [&](int result) {
    // Codes 0 and 1 both count as straight, including lines too short to be stored.
    if (result == 2) {
      ++slanted;
    } else {
      ++straight;
    }
  };

  const size_t count = segments.size();
  for (size_t i = 0; i < count; ++i) {
    CPathSegment& s = *segments[i];
    if (!HasPointsFor(s)) continue;
    switch (s.op) {
      case SEG_MOVETO:
        current = subPathStart = s.points[0];
        box = CGRDXBox{current.x, current.y, current.x, current.y};
        break;

      case SEG_LINETO: {
        const CPathPoint q = s.points[0];
        if (BoxActive(box)) {
          box.minX = std::min(box.minX, q.x);
          box.minY = std::min(box.minY, q.y);
          box.maxX = std::max(box.maxX, q.x);
          box.maxY = std::max(box.maxY, q.y);
        }
        // Very short steps add no line but still move the current point. A step from (50,10) to
        // (50,11.5) is skipped because x is exactly the same and the limit is then 2.
        if ((WithinTol(Diff(q.x, current.x), kSkipDistance) && WithinTol(Diff(q.y, current.y), kSkipDistance)) ||
            (q.x == current.x && WithinTol(Diff(q.y, current.y), kSkipSameX))) {
          current = q;
          break;
        }
        if (LastClipShape() != nullptr) {
          CPathPoint end = q;
          // Clipping may move both ends. The new end is written to the segment, because
          // AddRulingFromSegment reads it from there.
          ClipSegment(current, end);
          s.points[0] = end;
        }
        countResult(AddRulingFromSegment(s, current, lineWidth, strokeColor, false));
        // One slanted line is tolerated; the second makes the whole path a drawing.
        if (slanted >= 2) {
          pathClass = kPathDrawing;
          return kPathDrawing;
        }
        // The next segment starts from the unclipped end; continuing from the clipped one would
        // bend the following line.
        current = q;
        pathClass = kPathLines;
        break;
      }

      case SEG_RECT: {
        // Clipping comes before the rulings, so the sides and the filled box describe the clipped
        // rectangle.
        if (LastClipShape() != nullptr) ClipRectangleSegment(s);
        const size_t before = rects.size();
        AddRectangleRulings(s);
        pathClass = kPathRects;
        // Only rectangles that produced a filled box take part in the twin test; bars, stroked
        // outlines and clipped rectangles do not.
        if (rects.size() > before) {
          closedBoxes.push_back(CGRDXBox{s.points[0].x, s.points[0].y, s.points[1].x, s.points[1].y});
        }
        box = CGRDXBox{};
        break;
      }

      case SEG_CLOSE: {
        // Taken from the preceding segment because small curves are skipped below without moving
        // the current point.
        if (i > 0 && !segments[i - 1]->points.empty()) current = segments[i - 1]->points.back();
        // The path has already returned to its start, so a closing line would have no length worth
        // storing.
        if (WithinTol(Diff(current.x, subPathStart.x), kSkipDistance) &&
            WithinTol(Diff(current.y, subPathStart.y), kSkipDistance)) {
          break;
        }
        // The closing edge is a line like any other and may be the second slanted one.
        countResult(AddRuling(current, subPathStart, lineWidth, strokeColor, false));
        closedBoxes.push_back(box);
        box = CGRDXBox{};
        if (slanted >= 2) {
          pathClass = kPathDrawing;
          return kPathDrawing;
        }
        break;
      }

      case SEG_CURVETO:
        box = CGRDXBox{};
        // Only stroked curves can be box corners; the curves of a filled path go on to the scatter
        // test.
        if (paintCode < PAINT_FILL && IsCornerCurve(s, current)) {
          ++corners;
          SquareCornerCurve(s, current);
          current = s.points[2];
          break;
        }
        [[fallthrough]];

      default: {
        // Points that stay within a few points of each other are a dot, not a drawing.
        const CPathPoint& first = s.points.front();
        // Each point is measured against the first one. Points within 3 of it on both axes are
        // ignored, and a single point beyond that makes the path a drawing.
        const bool scattered = std::any_of(s.points.begin() + 1, s.points.end(), [&](const CPathPoint& p) {
          return !(std::fabs(p.x - first.x) <= kCurveScatter && std::fabs(p.y - first.y) <= kCurveScatter);
        });
        if (scattered) {
          pathClass = kPathDrawing;
          return kPathDrawing;
        }
        break;
      }
    }
  }

  // The last sub-path may end without a closing line, so its box is still open here.
  if (BoxActive(box)) closedBoxes.push_back(box);

  // The same box filled and stroked as two sub-paths is one outline, not a filled cell.
  if (!closedBoxes.empty() && closedBoxes.size() % 2 == 0) {
    const bool dropsTwins =
        paintCode == PAINT_FILL || paintCode == PAINT_FILL_STROKE || paintCode == PAINT_CLOSE_FILL_STROKE;
    // Boxes are compared in pairs, 0 with 1 and 2 with 3. One matching pair drops every rectangle
    // this call added, while the side lines stay.
    for (size_t k = 0; dropsTwins && k + 1 < closedBoxes.size(); k += 2) {
      if (AreTwinBoxes(closedBoxes[k], closedBoxes[k + 1])) {
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(rectsAtStart), rects.end());
        break;
      }
    }
  }

  // A rounded box has four corners and at least as many straight sides. Four corners with four
  // sides pass; three corners, or four with only two sides, make a drawing. Paths without corner
  // curves always pass.
  if (straight >= corners && corners % 4 == 0) {
    // The last line or rectangle met set pathClass, so a path mixing both reports the later kind.
    return LineCount(lines) == 0 && rects.empty() ? kPathNothing : pathClass;
  }
  pathClass = kPathDrawing;
  return kPathDrawing;
}

// Has to run after ClassifyPath and before the results are handed on, since it acts on pathClass
// and marks lines as consumed.
void CGRDXGraphic::FinishLines() {
  if (pathClass == kPathDrawing) {
    lines.vertical.clear();
    lines.horizontal.clear();
    lines.other.clear();
    rects.clear();
    return;
  }
  if (LineCount(lines) == 4) ResolveFourLineBox();
}

// Four lines may be one thick stroke drawn as an outline (two near parallels
// and two short ends), or a closed box whose inside is filled.
void CGRDXGraphic::ResolveFourLineBox() {
  std::vector<CGRDXLinePtr>& horizontal = lines.horizontal;
  std::vector<CGRDXLinePtr>& vertical = lines.vertical;
  std::vector<CGRDXRulingPtr>& other = lines.other;
  const CFuzzyFloat nearSpan(kNearSpan);
  const auto consumeFlat = [&](const auto& list) {
    for (const auto& line : list) {
      // The line stays in its list; MoveResultsTo skips it because of this mark.
      if (line->GetVerticalSpan() < nearSpan) line->consumed = true;
    }
  };
  const auto consumeNarrow = [&](const auto& list) {
    for (const auto& line : list) {
      if (line->GetHorizontalSpan() < nearSpan) line->consumed = true;
    }
  };

  // Two near horizontals are the long edges of one thick stroke. Its ends, less than 6 high, are
  // consumed, and the first edge is extended by the second.
  if (horizontal.size() == 2 && horizontal[0]->IsNear(*horizontal[1])) {
    consumeFlat(vertical);
    consumeFlat(other);
    horizontal[0]->Extend(*horizontal[1]);
    return;
  }
  if (vertical.size() == 2 && vertical[0]->IsNear(*vertical[1])) {
    consumeNarrow(horizontal);
    consumeNarrow(other);
    vertical[0]->Extend(*vertical[1]);
    return;
  }
  // What remains must be two lines each way. The paint code is again compared by number, so the
  // order of the constants matters.
  if (vertical.size() != 2 || horizontal.size() != 2 || paintCode <= PAINT_CLIP_EVENODD) return;
  for (const std::vector<CGRDXLinePtr>* list : {&vertical, &horizontal}) {
    for (const CGRDXLinePtr& line : *list) {
      // A side marked fromFill comes from a rectangle in AddRectangleRulings, which records the
      // filled box itself.
      if (line->fromFill) return;
    }
  }
  const CFuzzyFloat dh = horizontal[0]->GetDistance(*horizontal[1]);
  const CFuzzyFloat dv = vertical[0]->GetDistance(*vertical[1]);
  const CFuzzyFloat slack(kBoxSideSlack);
  for (const CGRDXLinePtr& line : vertical) {
    // The gap between the horizontals must match the length of each vertical to within 1:
    // horizontals at y 100 and 140 need verticals between 39 and 41 long. The loop below tests the
    // other direction the same way.
    if (!(FuzzyAbs(dh - line->GetVerticalSpan()) < slack)) return;
  }
  for (const CGRDXLinePtr& line : horizontal) {
    if (!(FuzzyAbs(dv - line->GetHorizontalSpan()) < slack)) return;
  }
  const CGRDXLine& top = *horizontal[0];
  const CGRDXLine& side = *vertical[0];
  // The horizontal line supplies the x range and the vertical one the y range.
  CGRDXFilledRectPtr rect = std::make_shared<CGRDXFilledRect>(Val(top.GetStart()), Val(side.GetStart()),
                                                          Val(top.GetEnd()), Val(side.GetEnd()), fillColor);
  const bool evenOdd = paintCode == PAINT_FILL_STROKE_EVENODD || paintCode == PAINT_CLOSE_FILL_STROKE_EVENODD;
  // Only the width is tested against 20. The lines go as well as the box, so such a mark leaves no
  // rulings behind.
  if (evenOdd && top.GetEnd() - top.GetStart() < CFuzzyFloat(kSmallEvenOddBox)) {
    // A small even-odd box is a glyph-like mark, not a cell.
    vertical.clear();
    horizontal.clear();
    other.clear();
    return;
  }
  rects.push_back(rect);
}
