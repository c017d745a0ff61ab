// Cutting strokes and rectangles back to the path's last clip shape.

#include <limits>

#include <gtest/gtest.h>

#include "3_analysis/CGRDXGraphic.h"
#include "rulings_test_util.h"

namespace {

using rulings::RectClip;
using rulings::Shape;
using rulings::ShapeSegment;

struct Stroke {
  float ax, ay, bx, by;
  bool operator==(const Stroke&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Stroke& s) {
  return os << "(" << s.ax << ", " << s.ay << ")-(" << s.bx << ", " << s.by << ")";
}

Stroke Clip(const CGRDXGraphic& g, Stroke s) {
  CPathPoint a{s.ax, s.ay};
  CPathPoint b{s.bx, s.by};
  g.ClipSegment(a, b);
  return Stroke{a.x, a.y, b.x, b.y};
}

TEST(RulingClip, StrokesSnapToARectangularClip) {
  CGRDXGraphic g;
  g.clipShapes.push_back(RectClip(0, 0, 100, 100));
  struct Case {
    Stroke in, out;
  };
  const Case cases[] = {
      {{50, -20, 50, 120}, {50, 0, 50, 100}},         // through both edges
      {{50, 2, 50, 98}, {50, 0, 50, 100}},            // ends within 3.6 of the edges
      {{50, 10, 50, 90}, {50, 10, 50, 90}},           // well inside
      {{101.5f, -20, 101.5f, 120}, {101.5f, -20, 101.5f, 120}},  // outside the range widened by 1
      {{100.5f, -20, 100.5f, 120}, {100.5f, 0, 100.5f, 100}},
      {{-50, 50, 150, 50}, {0, 50, 100, 50}},         // horizontal
      {{50.1f, 150, 50, 97}, {50.1f, 100, 50, 100}},  // one end beyond, one near the far edge
      {{50.1f, 150, 50, 95}, {50.1f, 100, 50, 95}},
  };
  for (const Case& c : cases) EXPECT_EQ(Clip(g, c.in), c.out) << c.in;
}

TEST(RulingClip, SlantedStrokesCrossThePolygon) {
  CGRDXGraphic g;
  g.clipShapes.push_back(Shape({ShapeSegment(SEG_MOVETO, {0, 0}), ShapeSegment(SEG_LINETO, {100, 0}),
                                ShapeSegment(SEG_LINETO, {100, 100}), ShapeSegment(SEG_LINETO, {0, 100}),
                                ShapeSegment(SEG_LINETO, {0, 0})}));
  // Both crossings on the segment: both ends move onto the clip.
  const Stroke through = Clip(g, {-20, 50, 120, 60});
  EXPECT_NEAR(through.ax, 0, 1e-4);
  EXPECT_NEAR(through.ay, 51.4286, 1e-3);
  EXPECT_NEAR(through.bx, 100, 1e-4);
  EXPECT_NEAR(through.by, 58.5714, 1e-3);
  // One end inside: only the outside end is cut.
  const Stroke half = Clip(g, {50, 50, 150, 60});
  EXPECT_EQ(half, (Stroke{50, 50, 100, 55}));
  // A run in x of 0.02 or less forms no slope: the stroke counts as vertical
  // and meets only the top edge, which changes nothing.
  EXPECT_EQ(Clip(g, {50, -20, 50, 120}), (Stroke{50, -20, 50, 120}));
  EXPECT_EQ(Clip(g, {50, -20, 50.02f, 120}), (Stroke{50, -20, 50.02f, 120}));
  // The rectangle clip is expanded into the same polygon first.
  CGRDXGraphic r;
  r.clipShapes.push_back(RectClip(0, 0, 100, 100));
  EXPECT_EQ(Clip(r, {50, 50, 150, 60}), (Stroke{50, 50, 100, 55}));
  // Only the last clip shape counts.
  r.clipShapes.push_back(RectClip(0, 0, 500, 500));
  EXPECT_EQ(Clip(r, {50, 50, 150, 60}), (Stroke{50, 50, 150, 60}));
}

TEST(RulingClip, ClipsThatCannotBeUsedChangeNothing) {
  const Stroke in{50, -20, 51, 120};
  CGRDXGraphic curved;
  curved.clipShapes.push_back(Shape({ShapeSegment(SEG_MOVETO, {0, 0}), ShapeSegment(SEG_LINETO, {100, 0}),
                                     ShapeSegment(SEG_CURVETO, {120, 50, 120, 60, 100, 100}),
                                     ShapeSegment(SEG_LINETO, {0, 0})}));
  EXPECT_EQ(Clip(curved, in), in);
  EXPECT_EQ(Clip(curved, {-50, 50, 150, 50}), (Stroke{-50, 50, 150, 50}));

  CGRDXGraphic none;
  EXPECT_EQ(Clip(none, in), in);
  CGRDXGraphic empty;
  empty.clipShapes.push_back(Shape({}));
  EXPECT_EQ(Clip(empty, in), in);
  CGRDXGraphic pointless;  // a rectangle with one corner
  pointless.clipShapes.push_back(Shape({ShapeSegment(SEG_RECT, {0, 0})}));
  EXPECT_EQ(Clip(pointless, {50, -20, 50, 120}), (Stroke{50, -20, 50, 120}));
  CGRDXGraphic infinite;
  infinite.clipShapes.push_back(RectClip(0, 0, std::numeric_limits<float>::infinity(), 100));
  EXPECT_EQ(Clip(infinite, {50, -20, 50, 120}), (Stroke{50, -20, 50, 120}));
}

TEST(RulingClip, IntersectLinesKinds) {
  CPathPoint out;
  // Two vertical markers, and parallels, never cross.
  EXPECT_EQ(CGRDXGraphic::IntersectLines({0, 0}, {0, 10}, 0.01f, 0.01f, 0.01f, 0.01f, {5, 0}, {5, 10}, out), 0);
  EXPECT_EQ(CGRDXGraphic::IntersectLines({0, 0}, {10, 10}, 1, 0, 1.005f, 3, {0, 3}, {10, 13}, out), 0);
  // Vertical segment against a sloped edge: on both.
  EXPECT_EQ(CGRDXGraphic::IntersectLines({5, 0}, {5, 10}, 0.01f, 0.01f, 1, 0, {0, 0}, {10, 10}, out), 2);
  EXPECT_FLOAT_EQ(out.x, 5);
  EXPECT_FLOAT_EQ(out.y, 5);
  // Crossing beyond the segment's end but on the edge.
  EXPECT_EQ(CGRDXGraphic::IntersectLines({0, 0}, {2, 2}, 1, 0, 0.01f, 0.01f, {5, 0}, {5, 10}, out), 1);
  // On neither.
  EXPECT_EQ(CGRDXGraphic::IntersectLines({0, 0}, {2, 2}, 1, 0, 0.01f, 0.01f, {5, 6}, {5, 10}, out), 0);
}

TEST(RulingClip, RectangleSegmentsAreCutToTheClip) {
  CGRDXGraphic g;
  g.clipShapes.push_back(RectClip(0, 0, 100, 100));
  struct Case {
    Stroke in, out;
  };
  const Case cases[] = {
      {{1, 1, 120, 50}, {1, 1, 100, 50}},
      {{-10, -10, 110, 110}, {-10, -10, 110, 110}},  // no edge lies within the widened range
  };
  for (const Case& c : cases) {
    CPathSegment rect;
    rect.op = SEG_RECT;
    rect.points.push_back(CPathPoint{c.in.ax, c.in.ay});
    rect.points.push_back(CPathPoint{c.in.bx, c.in.by});
    g.ClipRectangleSegment(rect);
    EXPECT_EQ((Stroke{rect.points[0].x, rect.points[0].y, rect.points[1].x, rect.points[1].y}), c.out) << c.in;
  }
}

}  // namespace
