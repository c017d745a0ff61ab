/*
 * Turns literal coordinates into the graphics, clip shapes and lines that the ruling tests feed to
 * the analysis, and turns results back into plain values that gtest can compare and print. A
 * PathRecord gathers segments and paint settings through chained calls; Load takes its finished
 * record and has a CGRDXGraphic read it. Horz and Vert bypass paths and construct lines directly.
 * View and Views reduce lines to comparable values, and ErrCode reduces a thrown error to a
 * number.
 */
#pragma once
// Hand-built path records for the ruling tests: a path written as m / l /
// re / c / h calls becomes the GraphicGroupTD a content item carries, and a
// clip shape can be given as segments too.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_graphics.h>

#include "3_analysis/CGRDXGraphic.h"
#include "3_analysis/CGRDXLineStore.h"

namespace rulings {

// Coordinates fill the segment's fields in order from x0 on, and each pair counts as one point: a
// rectangle's four values give 2, a curve's six give 3, a close gives 0.
inline PathSegmentTD Seg(int32_t type, std::initializer_list<float> coords) {
  PathSegmentTD s;
  s.type = type;
  float* out = &s.x0;
  int n = 0;
  for (float v : coords) out[n++] = v;
  s.pointCount = n / 2;
  return s;
}

// A path record under construction; Record() points the GraphicGroupTD at
// the segments, so the builder must outlive its use.
class PathRecord {
 public:
  PathRecord& M(float x, float y) { return Add(Seg(SEG_MOVETO, {x, y})); }
  PathRecord& L(float x, float y) { return Add(Seg(SEG_LINETO, {x, y})); }
  // Takes two opposite corners, unlike the PDF re operator, whose last two operands are width and
  // height.
  PathRecord& Re(float x1, float y1, float x2, float y2) { return Add(Seg(SEG_RECT, {x1, y1, x2, y2})); }
  PathRecord& C(float x1, float y1, float x2, float y2, float x3, float y3) {
    return Add(Seg(SEG_CURVETO, {x1, y1, x2, y2, x3, y3}));
  }
  PathRecord& H() { return Add(Seg(SEG_CLOSE, {})); }
  PathRecord& Add(const PathSegmentTD& s) {
    segments_.push_back(s);
    return *this;
  }
  PathRecord& Paint(int32_t code) {
    g_.paintCode = code;
    return *this;
  }
  PathRecord& Stroke(float r, float g, float b) {
    g_.paint.strokeColor.red = r;
    g_.paint.strokeColor.green = g;
    g_.paint.strokeColor.blue = b;
    return *this;
  }
  // Unlike Stroke, this also sets the colour family, which is part of the key the line store
  // groups by.
  PathRecord& Fill(float r, float g, float b, int32_t family = CS_DEVICERGB) {
    g_.paint.fillColor.red = r;
    g_.paint.fillColor.green = g;
    g_.paint.fillColor.blue = b;
    g_.paint.fillColor.family = family;
    return *this;
  }
  PathRecord& Width(float w) {
    g_.paint.lineWidth = w;
    return *this;
  }
  PathRecord& Dashed() {
    g_.paint.dashCount = 2;
    g_.paint.dashLengths[0] = 3;
    g_.paint.dashLengths[1] = 2;
    return *this;
  }
  PathRecord& Sequence(int32_t n) {
    g_.sequence = n;
    return *this;
  }
  PathRecord& Clips(std::vector<int32_t> keys) {
    clipKeys_ = std::move(keys);
    return *this;
  }
  // Counts and pointers are refreshed on each call, because adding a segment can move the vector's
  // storage. Call it again after any later change; an earlier record may point at old memory.
  // Empty lists are given as null pointers with a count of 0.
  const GraphicGroupTD& Record() {
    g_.segmentCount = static_cast<int32_t>(segments_.size());
    g_.segmentCapacity = g_.segmentCount;
    g_.segments = segments_.empty() ? nullptr : segments_.data();
    g_.clipCount = static_cast<int32_t>(clipKeys_.size());
    g_.clipIndices = clipKeys_.empty() ? nullptr : clipKeys_.data();
    return g_;
  }
  std::vector<PathSegmentTD>& Segments() { return segments_; }

 private:
  std::vector<PathSegmentTD> segments_;
  std::vector<int32_t> clipKeys_;
  // Value-initialised, so whatever a test does not set, such as width, colours or dash count, is
  // zero.
  GraphicGroupTD g_{};
};

// The page size is in place before the path is loaded. The default, 612 by 792 points, is US
// Letter.
inline CGRDXGraphicPtr Load(PathRecord& path, float pageWidth = 612.0f, float pageHeight = 792.0f) {
  CGRDXGraphicPtr g(new CGRDXGraphic());
  g->pageWidth = pageWidth;
  g->pageHeight = pageHeight;
  g->LoadFromPath(path.Record());
  return g;
}

inline std::shared_ptr<CPathSegment> ShapeSegment(int op, std::initializer_list<float> coords) {
  std::shared_ptr<CPathSegment> s(new CPathSegment());
  s->op = op;
  const std::vector<float> v(coords);
  // Values are taken in pairs, and an odd one left at the end is dropped.
  for (size_t i = 0; i + 1 < v.size(); i += 2) {
    s->points.push_back(CPathPoint{v[i], v[i + 1]});
  }
  return s;
}

inline std::shared_ptr<CPathShape> Shape(std::vector<std::shared_ptr<CPathSegment>> segments, int kind = 1) {
  std::shared_ptr<CPathShape> shape(new CPathShape());
  shape->kind = kind;
  for (const auto& s : segments) shape->segments.push_back(s);
  return shape;
}

inline std::shared_ptr<CPathShape> RectClip(float x1, float y1, float x2, float y2) {
  return Shape({ShapeSegment(SEG_RECT, {x1, y1, x2, y2})});
}

// The code of the CErrException f throws, -1 for none, -2 for anything else.
inline int ErrCode(const std::function<void()>& f, std::string* unit = nullptr) {
  try {
    f();
  } catch (const CErrException& e) {
    // The unit is written for a CErrException alone; in the other two outcomes the caller's string
    // keeps its old content.
    if (unit != nullptr) *unit = e.Unit();
    return e.Code();
  } catch (...) {
    return -2;
  }
  return -1;
}

// A line as the tests compare it.
struct LineView {
  int kind;
  float position, start, end;
  // Floats are compared exactly here, without the tolerance of the line classes, so expected
  // values must match to the last bit.
  bool operator==(const LineView&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const LineView& v) {
  return os << "{" << v.kind << " @" << v.position << " " << v.start << ".." << v.end << "}";
}

inline LineView View(const CGRDXLine& l) {
  return LineView{l.GetLineKind(), Val(l.GetPosition()), Val(l.GetStart()), Val(l.GetEnd())};
}

// Order is kept, so comparing the result also checks the order in which lines were produced.
inline std::vector<LineView> Views(const std::vector<CGRDXLinePtr>& lines) {
  std::vector<LineView> out;
  for (const auto& l : lines) out.push_back(View(*l));
  return out;
}

// Line type 1 and width 1 are fixed, and the default colour is all zero, so lines made without a
// colour count as equally coloured. The end points are passed on unsorted.
inline CGRDXLinePtr Horz(float x1, float y1, float x2, float y2, ColorValueTD color = {}) {
  return CGRDXLinePtr(new CGRDXHorzLine(CPathPoint{x1, y1}, CPathPoint{x2, y2}, 1, 1.0f, color));
}
inline CGRDXLinePtr Vert(float x1, float y1, float x2, float y2, ColorValueTD color = {}) {
  return CGRDXLinePtr(new CGRDXVertLine(CPathPoint{x1, y1}, CPathPoint{x2, y2}, 1, 1.0f, color));
}

inline ColorValueTD Rgb(float r, float g, float b) {
  // Zeroing first gives the fields not set here, the family among them, the same value in each
  // colour, so two colours differ in their components alone.
  ColorValueTD c{};
  c.red = r;
  c.green = g;
  c.blue = b;
  return c;
}

}  // namespace rulings
