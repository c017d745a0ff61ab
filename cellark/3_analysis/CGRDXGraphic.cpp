/*
 * Loads a path record into shared segments, filters it, splits compound paths into parts and
 * passes the finished rulings and rectangles to the line store. LoadFromPath comes first: it fills
 * the segments, bounding box, rectangle count and closepath positions that the filters and
 * SplitAtClosePaths read. The page size is not part of loading and has to be set before the band
 * test and the split. Parts share segment objects with the path they came from, so a change to a
 * segment's points shows in both. ExportLines comes last, after classification has filled the
 * lines and rectangles.
 */
#include "3_analysis/CGRDXGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "3_analysis/CGRDXLineStore.h"

namespace {

constexpr float kWhiteLevel = 0.99f;
constexpr float kSplitNearness = 50.0f;     // a sub-path this close to the whole stays in it
constexpr float kFrameHeightShare = 0.6f;   // page-frame rule: share of the page height
constexpr float kFrameMinWidth = 150.0f;
constexpr float kFrameMinSide = 100.0f;
constexpr float kFrameGap = 50.0f;

// These paint operators close the path themselves, so LoadFromPath appends a closing segment for
// them and SplitPageFrame leaves that segment out of its count.
bool ClosesPath(int32_t paintCode) {
  return paintCode == PAINT_CLOSE_STROKE || paintCode == PAINT_CLOSE_FILL_STROKE ||
         paintCode == PAINT_CLOSE_FILL_STROKE_EVENODD;
}

bool IsFillOnly(int32_t paintCode) { return paintCode == PAINT_FILL || paintCode == PAINT_FILL_EVENODD; }

// One point of the bounding-box rule: the very first point starts the box.
void ExtendBox(CGRDXBox& box, bool first, float x, float y) {
  // Starting from the first point rather than from zero keeps the page origin out of the box. It
  // also makes minimum and maximum valid from the start, which the else-if chains below depend on.
  if (first) {
    box = CGRDXBox{x, y, x, y};
    return;
  }
  if (x < box.minX) {
    box.minX = x;
  } else if (x > box.maxX) {
    box.maxX = x;
  }
  if (y < box.minY) {
    box.minY = y;
  } else if (y > box.maxY) {
    box.maxY = y;
  }
}

struct RectEdges {
  float minX, minY, maxX, maxY;
};

// The corners may come in any order. The caller must have checked that the segment has two points.
RectEdges EdgesOf(const CPathSegment& s) {
  const CPathPoint& a = s.points[0];
  const CPathPoint& b = s.points[1];
  return RectEdges{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

// Types without coordinates, such as a closepath, need no points and so pass HasPointsFor.
size_t PointsNeeded(int op) {
  switch (op) {
    case SEG_LINETO:
    case SEG_MOVETO:
      return 1;
    case SEG_RECT:
    case SEG_CURVE_V:
    case SEG_CURVE_Y:
      return 2;
    case SEG_CURVETO:
      return 3;
    default:
      return 0;
  }
}

bool HasPointsFor(const CPathSegment& s) { return s.points.size() >= PointsNeeded(s.op); }

// ---- loading ----

void CGRDXGraphic::LoadFromPath(const GraphicGroupTD& g) {
  try {
    const PathPaintTD& paint = g.paint;
    lineCap = paint.lineCap;
    lineJoin = paint.lineJoin;
    fillRule = paint.fillRule;
    flatness = paint.flatness;
    lineWidth = paint.lineWidth;
    miterLimit = paint.miterLimit;
    // Only red, green and blue are copied for the stroke; the reset leaves its other colour fields
    // at their defaults.
    strokeColor = ColorValueTD{};
    strokeColor.red = paint.strokeColor.red;
    strokeColor.green = paint.strokeColor.green;
    strokeColor.blue = paint.strokeColor.blue;
    fillColor = ColorValueTD{};
    fillColor.red = paint.fillColor.red;
    fillColor.green = paint.fillColor.green;
    fillColor.blue = paint.fillColor.blue;
    fillColor.family = paint.fillColor.family;
    std::copy(std::begin(paint.fillColor.components), std::end(paint.fillColor.components),
              std::begin(fillColor.components));
    // The count is held to the six lengths that dash can store.
    dash.count = std::clamp(paint.dashCount, 0, 6);
    dash.phase = paint.dashPhase;
    std::copy(std::begin(paint.dashLengths), std::end(paint.dashLengths), std::begin(dash.lengths));

    if (g.clipCount > 0 && g.clipIndices != nullptr) clipKeys.assign(g.clipIndices, g.clipIndices + g.clipCount);
    sequence = g.sequence;
    // The record's name may fill its array without a terminating zero, so the length is bounded by
    // the array size.
    name.assign(g.name, strnlen(g.name, sizeof(g.name)));
    paintCode = g.paintCode;

    // A null segment array or a negative count loads as an empty path.
    const int32_t count = g.segments != nullptr ? std::max(g.segmentCount, 0) : 0;
    const bool closes = ClosesPath(paintCode);
    // The path's segments share one block, each pointer keeping all alive: a
    // page loads tens of thousands of them.
    const size_t total = static_cast<size_t>(count) + (closes ? 1 : 0);
    const std::shared_ptr<CPathSegment[]> block = total > 0 ? std::make_shared<CPathSegment[]>(total) : nullptr;
    segments.reserve(segments.size() + total);
    for (int32_t i = 0; i < count; ++i) {
      const PathSegmentTD& s = g.segments[i];
      CPathSegment& segment = block[static_cast<size_t>(i)];
      segment.op = s.type;
      const float coords[8] = {s.x0, s.y0, s.x1, s.y1, s.x2, s.y2, s.x3, s.y3};
      // The record has room for four points, so the count is clamped before it indexes coords.
      const int32_t points = std::clamp(s.pointCount, 0, 4);
      for (int32_t k = 0; k < points; ++k) segment.points.push_back(CPathPoint{coords[2 * k], coords[2 * k + 1]});
      ExtendBoundingBox(s, i, bbox);
      segments.emplace_back(block, &segment);
      // A closepath among the last three segments ends the path, not a sub-path.
      if (s.type == SEG_CLOSE && i < count - 3) closePaths.push_back(i);
      // SplitPageFrame compares this count with the number of segments to learn whether the path
      // is made of rectangles alone.
      if (s.type == SEG_RECT) ++rectCount;
    }
    // The appended close has no points and is not entered in closePaths, so it never starts a
    // part.
    if (closes) {
      CPathSegment& close = block[total - 1];
      close.op = SEG_CLOSE;
      segments.emplace_back(block, &close);
    }
  } catch (...) {
    // Fields copied before the failure keep their new values, so the object may be half loaded
    // when this is thrown.
    GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_UNEXPECTED, "CGRDXGraphic");
  }
}

void CGRDXGraphic::ExtendBoundingBox(const PathSegmentTD& segment, int i, CGRDXBox& box) {
  const float coords[8] = {segment.x0, segment.y0, segment.x1, segment.y1,
                           segment.x2, segment.y2, segment.x3, segment.y3};
  const int32_t points = std::clamp(segment.pointCount, 0, 4);
  for (int32_t k = 0; k < points; ++k) ExtendBox(box, i == 0 && k == 0, coords[2 * k], coords[2 * k + 1]);
}

// Works from the converted segments, so it also serves parts and shortened paths, which have no
// path record of their own. Without any points the box is all zeros.
void CGRDXGraphic::RecomputeBoundingBox() {
  bbox = CGRDXBox{};
  for (size_t i = 0; i < segments.size(); ++i) {
    const CPathPoints& points = segments[i]->points;
    for (size_t k = 0; k < points.size(); ++k) ExtendBox(bbox, i == 0 && k == 0, points[k].x, points[k].y);
  }
}

bool CGRDXGraphic::HasFiniteCoordinates() const {
  for (const CPathSegmentPtr& s : segments) {
    for (const CPathPoint& p : s->points) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    }
  }
  return true;
}

// ---- quick filters ----

bool CGRDXGraphic::IsPainted() const {
  // PAINT_END neither fills nor strokes.
  if (paintCode == PAINT_END) return false;
  // A near-white fill is dropped only when all three components exceed 0.99 and nothing is
  // stroked; a white box with a stroked border stays.
  if (IsFillOnly(paintCode) && fillColor.red > kWhiteLevel && fillColor.green > kWhiteLevel &&
      fillColor.blue > kWhiteLevel) {
    return false;
  }
  // A path that cannot be placed on the page paints nothing we can use.
  return HasFiniteCoordinates();
}

CPathSegment* CGRDXGraphic::SingleFilledRectangle() {
  if (!IsFillOnly(paintCode) || segments.size() != 1 || segments[0]->op != SEG_RECT) return nullptr;
  CPathSegment& rect = *segments[0];
  if (rect.points.size() < 2 || !HasFiniteCoordinates()) return nullptr;
  const RectEdges e = EdgesOf(rect);
  // The corners are written back to the segment, so later readers see the lower corner first. The
  // finite check above matters here, since std::min and std::max give no useful order for NaN.
  rect.points[0] = CPathPoint{e.minX, e.minY};
  rect.points[1] = CPathPoint{e.maxX, e.maxY};
  return &rect;
}

bool CGRDXGraphic::IsNotSolidBox() {
  const CPathSegment* rect = SingleFilledRectangle();
  if (rect == nullptr) return true;
  const CFuzzyFloat w(rect->points[1].x - rect->points[0].x);
  const CFuzzyFloat h(rect->points[1].y - rect->points[0].y);
  return w < CFuzzyFloat(1.0f) || h < CFuzzyFloat(1.0f);
}

// On a page 600 wide the rectangle must be wider than 420. With pageWidth still 0 the limit is 0
// as well, so the page size has to be set first.
bool CGRDXGraphic::IsWideFilledBand() {
  const CPathSegment* rect = SingleFilledRectangle();
  if (rect == nullptr) return false;
  const CFuzzyFloat w(rect->points[1].x - rect->points[0].x);
  return w > CFuzzyFloat(0.7f * pageWidth);
}

// Only the first two points count. A single point gives an extent of zero size at that point, and
// a path without points gives four zeros.
void CGRDXGraphic::GetFirstSegmentExtent(float& minX, float& maxX, float& minY, float& maxY) const {
  minX = maxX = minY = maxY = 0.0f;
  if (segments.empty() || segments[0]->points.empty()) return;
  const CPathPoints& points = segments[0]->points;
  const CPathPoint& a = points[0];
  const CPathPoint& b = points.size() > 1 ? points[1] : a;
  minX = std::min(a.x, b.x);
  maxX = std::max(a.x, b.x);
  minY = std::min(a.y, b.y);
  maxY = std::max(a.y, b.y);
}

// Segments, bounding box, split positions, rectangle count, page size and found lines are left
// out; MakePart sets the ones a part needs itself.
void CGRDXGraphic::CopyAttributesFrom(const CGRDXGraphic& other) {
  lineCap = other.lineCap;
  lineJoin = other.lineJoin;
  fillRule = other.fillRule;
  flatness = other.flatness;
  lineWidth = other.lineWidth;
  miterLimit = other.miterLimit;
  strokeColor = other.strokeColor;
  fillColor = other.fillColor;
  dash = other.dash;
  pathClass = other.pathClass;
  name = other.name;
  clipShapes = other.clipShapes;
  clipKeys = other.clipKeys;
  paintCode = other.paintCode;
  sequence = other.sequence;
}

// ---- splitting ----

CGRDXGraphicPtr CGRDXGraphic::MakePart(size_t from, size_t to) const {
  // An empty or out-of-range span gives a null pointer, which both split methods skip.
  if (from >= to || to > segments.size()) return CGRDXGraphicPtr();
  CGRDXGraphicPtr part = std::make_shared<CGRDXGraphic>();
  // Parts get whole page sizes: 595.28 becomes 595.
  part->pageWidth = std::trunc(pageWidth);
  part->pageHeight = std::trunc(pageHeight);
  part->segments.assign(segments.begin() + static_cast<std::ptrdiff_t>(from),
                        segments.begin() + static_cast<std::ptrdiff_t>(to));
  part->CopyAttributesFrom(*this);
  part->RecomputeBoundingBox();
  return part;
}

void CGRDXGraphic::SplitAtClosePaths(std::vector<CGRDXGraphicPtr>& parts) {
  const size_t total = segments.size();
  if (!closePaths.empty()) {
    SplitAtSubPaths(parts, total);
  } else {
    SplitPageFrame(parts, total);
  }
}

// Each closed sub-path after the first becomes a part of its own, unless a
// part lies so close to the whole path that the path is really one figure.
void CGRDXGraphic::SplitAtSubPaths(std::vector<CGRDXGraphicPtr>& parts, size_t total) {
  // The caller's list may already hold parts of other paths; only those from this index on belong
  // to this split and may be taken back.
  const size_t first = parts.size();
  for (size_t j = 0; j < closePaths.size(); ++j) {
    // Each position names the closepath that ends a sub-path, so the next one starts one later.
    // With closePaths {4, 9} and 15 segments the parts are 5 to 9 and 10 to 14, and this path
    // keeps 0 to 4.
    const size_t from = static_cast<size_t>(closePaths[j]) + 1;
    const size_t to = j + 1 < closePaths.size() ? static_cast<size_t>(closePaths[j + 1]) + 1 : total;
    CGRDXGraphicPtr part = MakePart(from, to);
    if (part.get() != nullptr) parts.push_back(part);
  }
  rectCount = 0;
  // The comparison below needs the box of the whole path, so the segments are cut only after it.
  RecomputeBoundingBox();
  for (size_t j = first; j < parts.size(); ++j) {
    const CGRDXBox& b = parts[j]->bbox;
    // All four edges must lie within 50 of the whole. One such part undoes the entire split: an
    // inner contour 10 inside its outer one stays with it.
    if (std::fabs(b.minX - bbox.minX) < kSplitNearness && std::fabs(b.minY - bbox.minY) < kSplitNearness &&
        std::fabs(b.maxX - bbox.maxX) < kSplitNearness && std::fabs(b.maxY - bbox.maxY) < kSplitNearness) {
      parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end());
      return;
    }
  }
  const size_t keep = static_cast<size_t>(closePaths.front()) + 1;
  if (keep < segments.size()) segments.resize(keep);
}

// The page-frame rule: a path of large rectangles far apart, spanning most
// of the page, is several frames drawn at once.
void CGRDXGraphic::SplitPageFrame(std::vector<CGRDXGraphicPtr>& parts, size_t total) {
  // Three rectangles painted with a closing operator load as four segments; leaving out the
  // appended close makes n equal to rectCount again.
  const size_t n = ClosesPath(paintCode) && total > 0 ? total - 1 : total;
  const float height = std::fabs(pageHeight) < 0.01f ? 0.0f : pageHeight;
  // Clipped paths are never split here. On a page 800 high the path must be more than 480 high and
  // 150 wide.
  bool applies = n > 1 && n == static_cast<size_t>(std::max(rectCount, 0)) && clipShapes.empty() &&
                 bbox.maxY - bbox.minY > kFrameHeightShare * height && bbox.maxX - bbox.minX > kFrameMinWidth;
  // EdgesOf reads two points without checking, and rectCount says nothing about points, so each
  // segment is tested first.
  for (size_t j = 0; applies && j < n; ++j) {
    applies = segments[j]->op == SEG_RECT && segments[j]->points.size() >= 2;
  }
  if (applies) {
    RectEdges previous = EdgesOf(*segments[0]);
    for (size_t j = 1; j < n; ++j) {
      const RectEdges current = EdgesOf(*segments[j]);
      // Each rectangle is compared with the one drawn just before it, not with the first. Both
      // must exceed 100 in width and height, and a gap over 50 in any one direction is enough.
      const bool large = previous.maxX - previous.minX > kFrameMinSide &&
                         previous.maxY - previous.minY > kFrameMinSide &&
                         current.maxX - current.minX > kFrameMinSide && current.maxY - current.minY > kFrameMinSide;
      const bool apart = current.minY - previous.maxY > kFrameGap || previous.minY - current.maxY > kFrameGap ||
                         current.minX - previous.maxX > kFrameGap || previous.minX - current.maxX > kFrameGap;
      // Here a position is the first segment of the next part, unlike the closepath positions from
      // loading, so the spans below add no 1.
      if (large && apart) closePaths.push_back(static_cast<int32_t>(j));
      previous = current;
    }
    if (!closePaths.empty()) {
      for (size_t j = 0; j < closePaths.size(); ++j) {
        const size_t from = static_cast<size_t>(closePaths[j]);
        // The last part ends at n, which leaves out the appended close. With three rectangles and
        // positions {1, 2}, the parts hold rectangles 1 and 2 and this path keeps rectangle 0.
        const size_t to = j + 1 < closePaths.size() ? static_cast<size_t>(closePaths[j + 1]) : n;
        CGRDXGraphicPtr part = MakePart(from, to);
        if (part.get() != nullptr) parts.push_back(part);
      }
      segments.resize(static_cast<size_t>(closePaths.front()));
    }
  }
  // The positions now mean something else than closepaths; left in place, they would send a later
  // SplitAtClosePaths down the sub-path branch.
  closePaths.clear();
  RecomputeBoundingBox();
}

// ---- clip records for the picture writer ----

std::vector<std::shared_ptr<ClippingPathTD>> CGRDXGraphic::GetOutline() const {
  std::vector<std::shared_ptr<ClippingPathTD>> outline;
  outline.reserve(clipShapes.size());
  for (const std::shared_ptr<CPathShape>& shape : clipShapes) {
    if (shape.get() == nullptr) {
      // A missing shape keeps an empty slot, so that outline and clipShapes have matching indices.
      outline.emplace_back();
      continue;
    }
    std::shared_ptr<ClippingPathTD> record(new ClippingPathTD(), ClippingPathDeleter{});
    shape->ToClippingPathTD(*record);
    outline.push_back(std::move(record));
  }
  return outline;
}

// ---- handing results on ----

void CGRDXGraphic::MoveResultsTo(CGRDXLineStore& store) const {
  // Consumed lines were absorbed by another line in ResolveFourLineBox and would show up twice.
  // The store receives the same line objects, not copies.
  const auto unconsumed = [](const auto& from, auto& to) {
    for (const auto& line : from) {
      if (!line->consumed) to.push_back(line);
    }
  };
  unconsumed(lines.horizontal, store.horizontalLines);
  unconsumed(lines.vertical, store.verticalLines);
  unconsumed(lines.other, store.otherLines);
  for (const CGRDXFilledRectPtr& rect : rects) store.filledRects.push_back(rect);
}

void CGRDXGraphic::ExportLines(CGRDXLineStore& store, const GraphicGroupTD& g, bool flag) {
  // Runs even without the flag, because it also merges outline strokes and empties the results of
  // a drawing.
  FinishLines();
  if (!flag) return;
  MoveResultsTo(store);
  // A drawing gives no rulings; the composer draws it into a picture.
  const size_t records = pathClass == kPathDrawing ? 1 : rects.size();
  // A path with three filled rectangles gives three records, each with its own clone of g; a path
  // of lines alone gives none. A drawing gives one, although FinishLines has cleared its
  // rectangles.
  for (size_t i = 0; i < records; ++i) {
    std::shared_ptr<CRegionPath> record = std::make_shared<CRegionPath>();
    record->path = std::shared_ptr<GraphicGroupTD>(CloneGraphicGroup(&g), GraphicGroupDeleter{});
    record->clips = GetOutline();
    store.exportList.push_back(record);
  }
}
