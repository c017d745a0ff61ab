// Path graphic: loading a path record, the quick filters, splitting at
// sub-paths and page frames, and the filled-rectangle element.

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "3_analysis/CGRDXGraphic.h"
#include "rulings_test_util.h"

namespace {

using rulings::Load;
using rulings::PathRecord;
using rulings::RectClip;

// Reduces a path to its operator codes in order, so one comparison checks both the sequence and
// the count. Coordinates and boxes are not covered and need their own checks.
std::vector<int> Ops(const CGRDXGraphic& g) {
  std::vector<int> ops;
  for (const auto& s : g.segments) ops.push_back(s->op);
  return ops;
}

TEST(RulingGraphic, LoadCopiesThePaintStateAndSegments) {
  PathRecord p;
  p.M(10, 20).L(30, 5).Re(0, 40, 8, 60).Paint(PAINT_FILL_STROKE).Width(0.75f).Stroke(0.1f, 0.2f, 0.3f).Dashed();
  p.Fill(0.4f, 0.5f, 0.6f, CS_DEVICECMYK).Sequence(17).Clips({4, 9});
  // The edits below go straight into the record held by p, so p has to outlive the load.
  GraphicGroupTD& g = const_cast<GraphicGroupTD&>(p.Record());
  // These values differ from what the checks expect of fields that are not taken over. The fill
  // colour's family and fourth component arrive in the graphic, while the stroke family and the
  // fill's colorSpaceId stay 0 there.
  g.paint.strokeColor.family = CS_DEVICEGRAY;
  g.paint.fillColor.components[3] = 0.25f;
  g.paint.fillColor.colorSpaceId = 12;
  std::strcpy(g.name, "P7");
  CGRDXGraphic graphic;
  graphic.LoadFromPath(g);
  EXPECT_FLOAT_EQ(graphic.lineWidth, 0.75f);
  EXPECT_FLOAT_EQ(graphic.strokeColor.blue, 0.3f);
  EXPECT_EQ(graphic.strokeColor.family, 0);  // only RGB of the stroke colour
  EXPECT_EQ(graphic.fillColor.family, CS_DEVICECMYK);
  EXPECT_FLOAT_EQ(graphic.fillColor.components[3], 0.25f);
  EXPECT_EQ(graphic.fillColor.colorSpaceId, 0);
  EXPECT_EQ(graphic.dash.count, 2);
  EXPECT_EQ(graphic.clipKeys, (std::vector<int32_t>{4, 9}));
  EXPECT_EQ(graphic.sequence, 17);
  EXPECT_EQ(graphic.name, "P7");
  EXPECT_EQ(graphic.paintCode, PAINT_FILL_STROKE);
  EXPECT_EQ(Ops(graphic), (std::vector<int>{SEG_MOVETO, SEG_LINETO, SEG_RECT}));
  EXPECT_EQ(graphic.segments[2]->points.size(), 2u);
  EXPECT_EQ(graphic.rectCount, 1);
  // The box joins all three segments: the rectangle gives minX 0 and maxY 60, the line's end (30,
  // 5) gives maxX and minY.
  EXPECT_FLOAT_EQ(graphic.bbox.minX, 0);
  EXPECT_FLOAT_EQ(graphic.bbox.minY, 5);
  EXPECT_FLOAT_EQ(graphic.bbox.maxX, 30);
  EXPECT_FLOAT_EQ(graphic.bbox.maxY, 60);
}

TEST(RulingGraphic, LoadReadsOnlyWithinTheRecordsCounts) {
  PathRecord p;
  p.M(1, 1).L(2, 2);
  GraphicGroupTD g = p.Record();
  // The count of 9 is cut to the 4 points a segment can hold, and the negative clip count is read
  // as no clips.
  g.segments[1].pointCount = 9;  // more than a segment holds
  g.clipCount = -3;
  CGRDXGraphic a;
  a.LoadFromPath(g);
  EXPECT_EQ(a.segments[1]->points.size(), 4u);
  EXPECT_TRUE(a.clipKeys.empty());

  g.segmentCount = 5;
  g.segments = nullptr;  // a count without segments
  CGRDXGraphic b;
  b.LoadFromPath(g);
  EXPECT_TRUE(b.segments.empty());
}

// With five segments the last three have indexes 2 to 4, so a closepath at index 1 is recorded and
// those at 2 and 4 are not.
TEST(RulingGraphic, ClosePathPositionsExceptAmongTheLastThree) {
  struct Case {
    int closeAt;
    std::vector<int32_t> recorded;
  };
  for (const Case& c : {Case{1, {1}}, Case{2, {}}, Case{4, {}}}) {
    PathRecord p;
    for (int i = 0; i < 5; ++i) {
      if (i == c.closeAt) {
        p.H();
      } else if (i == 0) {
        p.M(0, 0);
      } else {
        p.L(float(i) * 10, float(i));
      }
    }
    p.Paint(PAINT_STROKE);
    EXPECT_EQ(Load(p)->closePaths, c.recorded) << c.closeAt;
  }
}

// A closing paint operator adds a SEG_CLOSE without points, turning three segments into four. The
// added segment is not listed in closePaths, so that list alone does not tell whether a path ends
// closed.
TEST(RulingGraphic, ClosingPaintsAppendAClosePath) {
  for (int32_t paint : {PAINT_CLOSE_STROKE, PAINT_CLOSE_FILL_STROKE, PAINT_CLOSE_FILL_STROKE_EVENODD, PAINT_STROKE}) {
    PathRecord p;
    p.M(0, 0).L(10, 0).L(10, 10).Paint(paint);
    const auto g = Load(p);
    const bool closes = paint != PAINT_STROKE;
    ASSERT_EQ(g->segments.size(), closes ? 4u : 3u) << paint;
    if (closes) {
      EXPECT_EQ(g->segments.back()->op, SEG_CLOSE);
      EXPECT_TRUE(g->segments.back()->points.empty());
      EXPECT_TRUE(g->closePaths.empty());
    }
  }
}

TEST(RulingGraphic, PaintedAndSolidBoxFilters) {
  struct Case {
    int32_t paint;
    float r, g, b;
    bool painted;
  };
  // A fill counts as invisible once all its components are close to 1: 0.991 still passes for
  // white, while a single 0.98 makes the path painted. A plain stroke ignores the white fill
  // colour, and PAINT_END draws nothing even with black set.
  const Case painted[] = {
      {PAINT_FILL, 1, 1, 1, false},         {PAINT_FILL, 1, 1, 0.98f, true},
      {PAINT_FILL_EVENODD, 0.995f, 0.991f, 0.999f, false},
      {PAINT_STROKE, 1, 1, 1, true},        {PAINT_END, 0, 0, 0, false},
  };
  for (const Case& c : painted) {
    PathRecord p;
    p.Re(0, 0, 10, 10).Paint(c.paint).Fill(c.r, c.g, c.b);
    EXPECT_EQ(Load(p)->IsPainted(), c.painted) << c.paint << " " << c.b;
  }

  struct Box {
    float w, h;
    bool notSolid;
  };
  // Both sides must reach 1 with a small tolerance, so 0.995 is accepted and 0.98 is refused
  // whichever side it is on.
  for (const Box& c : {Box{0.995f, 50, false}, Box{0.98f, 50, true}, Box{50, 0.98f, true}, Box{1, 1, false}}) {
    PathRecord p;
    p.Re(c.w, c.h, 0, 0).Paint(PAINT_FILL);  // corners given the wrong way round
    const auto g = Load(p);
    EXPECT_EQ(g->IsNotSolidBox(), c.notSolid) << c.w << "x" << c.h;
    // Loading puts the corners in order, so later code can take point 0 as the one with the
    // smaller x.
    EXPECT_FLOAT_EQ(g->segments[0]->points[0].x, 0);
    EXPECT_FLOAT_EQ(g->segments[0]->points[1].x, c.w);
  }
  // Only a fill path of exactly one rectangle can be a solid box.
  PathRecord two;
  two.Re(0, 0, 10, 10).Re(20, 0, 30, 10).Paint(PAINT_FILL);
  EXPECT_TRUE(Load(two)->IsNotSolidBox());
  PathRecord stroked;
  stroked.Re(0, 0, 10, 10).Paint(PAINT_STROKE);
  EXPECT_TRUE(Load(stroked)->IsNotSolidBox());
}

TEST(RulingGraphic, WideFilledBand) {
  // On a 600 wide page the limit lies between 420.005 and 421. The stroked rectangle below is 590
  // wide and still refused, because only fills qualify.
  for (const auto& [w, wide] : {std::pair{421.0f, true}, std::pair{420.005f, false}}) {
    PathRecord p;
    p.Re(w, 0, 0, 30).Paint(PAINT_FILL);
    EXPECT_EQ(Load(p, 600, 800)->IsWideFilledBand(), wide) << w;
  }
  PathRecord stroked;
  stroked.Re(0, 0, 590, 30).Paint(PAINT_STROKE);
  EXPECT_FALSE(Load(stroked, 600, 800)->IsWideFilledBand());
}

// Each check has to refuse an infinite coordinate by itself, since a caller may reach the solid
// box test or the classification without relying on the paint filter.
TEST(RulingGraphic, CoordinatesThatAreNotNumbersMakeNoPaintedPath) {
  PathRecord p;
  p.Re(0, 0, std::numeric_limits<float>::infinity(), 10).Paint(PAINT_FILL);
  const auto g = Load(p);
  EXPECT_FALSE(g->IsPainted());
  EXPECT_TRUE(g->IsNotSolidBox());  // never a solid box for the groups
  EXPECT_EQ(g->ClassifyPath(), kPathNothing);
}

TEST(RulingGraphic, FirstSegmentExtent) {
  PathRecord p;
  p.Re(30, 40, 10, 90).Paint(PAINT_FILL);
  float minX, maxX, minY, maxY;
  // The results come as both x values and then both y values, not corner by corner, so swapping
  // arguments here would go unnoticed by the compiler.
  Load(p)->GetFirstSegmentExtent(minX, maxX, minY, maxY);
  EXPECT_EQ((std::vector<float>{minX, maxX, minY, maxY}), (std::vector<float>{10, 30, 40, 90}));
  CGRDXGraphic empty;
  // The four variables still hold the previous rectangle's values, so the zeros show that an empty
  // path writes its outputs instead of leaving them alone.
  empty.GetFirstSegmentExtent(minX, maxX, minY, maxY);
  EXPECT_EQ((std::vector<float>{minX, maxX, minY, maxY}), (std::vector<float>{0, 0, 0, 0}));
}

// Adds five segments, the closepath being the fifth. In a path of two squares the second move is
// therefore at index 5 and the closepaths are at 4 and 9, of which only 4 lies outside the last
// three.
void Square(PathRecord& p, float x, float y, float side) {
  p.M(x, y).L(x + side, y).L(x + side, y + side).L(x, y + side).H();
}

// The split shortens the graphic it is called on to its first sub-path and hands the rest to
// parts, each with a box of its own. Callers must go on using the original graphic as well as the
// parts, or the first sub-path is lost.
TEST(RulingGraphic, SplitAtClosePathsKeepsTheFirstSubPath) {
  PathRecord p;
  Square(p, 0, 0, 1);
  Square(p, 200, 200, 1);
  p.Paint(PAINT_STROKE);
  const auto g = Load(p);
  const CPathSegment* secondMove = g->segments[5].get();
  std::vector<CGRDXGraphicPtr> parts;
  g->SplitAtClosePaths(parts);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(g->segments.size(), 5u);
  EXPECT_EQ(parts[0]->segments[0].get(), secondMove);  // shared, not copied
  EXPECT_EQ(Ops(*parts[0]), (std::vector<int>{SEG_MOVETO, SEG_LINETO, SEG_LINETO, SEG_LINETO, SEG_CLOSE}));
  EXPECT_FLOAT_EQ(parts[0]->bbox.minX, 200);
  EXPECT_FLOAT_EQ(parts[0]->bbox.maxY, 201);
  EXPECT_EQ(parts[0]->paintCode, PAINT_STROKE);

  // A second square within 50 of the whole path's box on every side: no split.
  PathRecord q;
  // The whole box runs from 0 to 31 and the first square ends at 1, a difference of 30. In the
  // path above the same difference is 200.
  Square(q, 0, 0, 1);
  Square(q, 30, 30, 1);
  q.Paint(PAINT_STROKE);
  const auto whole = Load(q);
  parts.clear();
  whole->SplitAtClosePaths(parts);
  EXPECT_TRUE(parts.empty());
  EXPECT_EQ(whole->segments.size(), 10u);
}

TEST(RulingGraphic, AppendedClosePathEndsTheLastSubPath) {
  PathRecord p;
  Square(p, 0, 0, 1);
  // This sub-path has no closepath of its own. The one added by the paint operator must end up in
  // the part, which makes its four segments five.
  p.M(300, 300).L(301, 300).L(301, 301).L(300, 301);
  p.Paint(PAINT_CLOSE_FILL_STROKE);
  const auto g = Load(p);
  std::vector<CGRDXGraphicPtr> parts;
  g->SplitAtClosePaths(parts);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(Ops(*parts[0]), (std::vector<int>{SEG_MOVETO, SEG_LINETO, SEG_LINETO, SEG_LINETO, SEG_CLOSE}));
  EXPECT_TRUE(parts[0]->segments.back()->points.empty());
}

// No closepath separates these rectangles, so the split rests on their layout. The first one stays
// in g and the other two leave together as one part. The joint box is 600 high, more than 0.6 of
// the 842 high page, which is 505.2.
TEST(RulingGraphic, PageFrameRuleSplitsFarApartRectangles) {
  PathRecord p;
  p.Re(0, 0, 200, 300).Re(260, 0, 460, 300).Re(260, 300, 460, 600).Paint(PAINT_STROKE);
  const auto g = Load(p, 595, 842);
  std::vector<CGRDXGraphicPtr> parts;
  g->SplitAtClosePaths(parts);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(g->segments.size(), 1u);
  EXPECT_FLOAT_EQ(g->bbox.maxX, 200);
  EXPECT_EQ(parts[0]->segments.size(), 2u);
  EXPECT_FLOAT_EQ(parts[0]->bbox.minX, 260);
  EXPECT_FLOAT_EQ(parts[0]->pageHeight, 842);
  EXPECT_TRUE(g->closePaths.empty());

  // The appended closepath of a b path is not counted as a segment of the rule.
  PathRecord b;
  b.Re(0, 0, 200, 300).Re(260, 0, 460, 300).Re(260, 300, 460, 600).Paint(PAINT_CLOSE_FILL_STROKE);
  const auto closed = Load(b, 595, 842);
  parts.clear();
  closed->SplitAtClosePaths(parts);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0]->segments.size(), 2u);
}

// Each path here fails a condition of the page frame rule, and the one a little wider than 150
// shows where the width limit falls.
TEST(RulingGraphic, PageFrameRuleDoesNotApply) {
  const auto split = [](PathRecord& p, bool clip) {
    const auto g = Load(p, 595, 842);
    // Even a clip as large as the page turns the rule off. The clipped path has the same three
    // rectangles that do split in the test before.
    if (clip) g->clipShapes.push_back(RectClip(0, 0, 595, 842));
    std::vector<CGRDXGraphicPtr> parts;
    g->SplitAtClosePaths(parts);
    return parts.size();
  };
  PathRecord clipped;
  clipped.Re(0, 0, 200, 300).Re(260, 0, 460, 300).Re(260, 300, 460, 600).Paint(PAINT_STROKE);
  EXPECT_EQ(split(clipped, true), 0u);
  PathRecord withLine;
  withLine.Re(0, 0, 200, 300).Re(260, 0, 460, 300).Re(260, 300, 460, 600).M(0, 0).L(5, 5).Paint(PAINT_STROKE);
  EXPECT_EQ(split(withLine, false), 0u);
  PathRecord narrow;  // 150 wide
  // The heights and the gap of 60 match those of the next path, so only the step from 150 to 151
  // in width decides the result.
  narrow.Re(0, 0, 150, 300).Re(0, 360, 150, 600).Paint(PAINT_STROKE);
  EXPECT_EQ(split(narrow, false), 0u);
  PathRecord wider;  // the same a little wider splits
  wider.Re(0, 0, 151, 300).Re(0, 360, 151, 600).Paint(PAINT_STROKE);
  EXPECT_EQ(split(wider, false), 1u);
  PathRecord low;  // not taller than 0.6 of the page
  low.Re(0, 0, 200, 200).Re(260, 0, 460, 200).Paint(PAINT_STROKE);
  EXPECT_EQ(split(low, false), 0u);
}

// The paint state, path class and clips are copied, but segments, rectCount and box stay as they
// were, so the caller has to fill in the geometry. The clip shapes are shared between both
// graphics, and a change to one shows in the other.
TEST(RulingGraphic, CopyAttributesLeavesGeometryAlone) {
  PathRecord p;
  p.Re(0, 0, 10, 10).Paint(PAINT_FILL).Fill(0.5f, 0.5f, 0.5f).Sequence(3).Clips({2});
  const auto from = Load(p);
  from->clipShapes.push_back(RectClip(0, 0, 5, 5));
  from->pathClass = kPathRects;
  CGRDXGraphic to;
  to.CopyAttributesFrom(*from);
  EXPECT_EQ(to.paintCode, PAINT_FILL);
  EXPECT_EQ(to.sequence, 3);
  EXPECT_EQ(to.pathClass, kPathRects);
  EXPECT_EQ(to.clipKeys, from->clipKeys);
  ASSERT_EQ(to.clipShapes.size(), 1u);
  EXPECT_EQ(to.clipShapes[0].get(), from->clipShapes[0].get());
  EXPECT_TRUE(to.segments.empty());
  EXPECT_EQ(to.rectCount, 0);
  EXPECT_FLOAT_EQ(to.bbox.maxX, 0);
}

TEST(RulingGraphic, OutlineGivesOneClipRecordPerShape) {
  CGRDXGraphic g;
  g.clipShapes.push_back(RectClip(1, 2, 30, 40));
  // An empty clip entry yields an empty outline entry instead of being skipped. This keeps the
  // indexes of both lists in step, and users of the outline must test each entry for null.
  g.clipShapes.push_back(std::shared_ptr<CPathShape>());
  std::vector<std::shared_ptr<ClippingPathTD>> outline = g.GetOutline();
  ASSERT_EQ(outline.size(), 2u);
  ASSERT_NE(outline[0].get(), nullptr);
  EXPECT_EQ(outline[0]->kind, 1);
  EXPECT_EQ(outline[0]->segmentCount, 1);
  EXPECT_EQ(outline[0]->segments[0].type, SEG_RECT);
  EXPECT_FLOAT_EQ(outline[0]->segments[0].x1, 30);
  EXPECT_EQ(outline[1].get(), nullptr);
}

TEST(RulingGraphic, FilledRectKeepsTheSmallerYFirst) {
  const ColorValueTD grey = rulings::Rgb(0.5f, 0.5f, 0.5f);
  // The end points are swapped whole: (0, 50)-(100, 10) becomes (100, 10)-(0, 50). Only y is
  // ordered afterwards, so X1 may be greater than x2.
  CGRDXFilledRect swapped(0, 50, 100, 10, grey);
  EXPECT_FLOAT_EQ(swapped.X1(), 100);
  EXPECT_FLOAT_EQ(swapped.Y1(), 10);
  EXPECT_FLOAT_EQ(swapped.x2, 0);
  EXPECT_FLOAT_EQ(swapped.y2, 50);
  EXPECT_EQ(swapped.span.zero, 0);
  EXPECT_FLOAT_EQ(swapped.span.top, 10);
  EXPECT_FLOAT_EQ(swapped.span.bottom, 50);
  EXPECT_FLOAT_EQ(swapped.color.red, 0.5f);
  // The y values differ by only 0.005, so no swap takes place and Y1 stays slightly greater than
  // y2. Code that computes a height from them must allow for a tiny negative result.
  CGRDXFilledRect nearlyLevel(0, 50, 100, 49.995f, grey);  // within the tolerance: kept
  EXPECT_FLOAT_EQ(nearlyLevel.Y1(), 50);
  // A filled rectangle has no line kind to report, and asking for it raises error 5 instead of
  // returning a value.
  EXPECT_EQ(rulings::ErrCode([&] { (void)swapped.GetKind(); }), 5);
}

}  // namespace
