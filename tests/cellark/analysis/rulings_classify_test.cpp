// Path classification: which paths give ruling lines and filled rectangles,
// which are drawings, and the post-pass that resolves four-line boxes.

#include <gtest/gtest.h>

#include "3_analysis/CGRDXGraphic.h"
#include "3_analysis/CGRDXLineStore.h"
#include "rulings_test_util.h"

namespace {

using rulings::LineView;
using rulings::Load;
using rulings::PathRecord;
using rulings::RectClip;
using rulings::Views;

constexpr int H = kRulingHorizontal;
constexpr int V = kRulingVertical;

// Sums all three lists, slanted lines included, so a count of 0 means the path left no line in any
// direction.
size_t LineCount(const CGRDXGraphic& g) {
  return g.lines.vertical.size() + g.lines.horizontal.size() + g.lines.other.size();
}

// ClassifyPath fills the line lists, so each test calls it before reading them. A LineView gives
// the direction, the fixed coordinate, then the lower and upper end: {H, 100, 100, 300} is y = 100
// from x = 100 to x = 300.
TEST(RulingClassify, StraightStrokes) {
  PathRecord a;
  a.M(100, 100).L(300, 100).Paint(PAINT_STROKE).Width(0.5f).Stroke(0, 0, 1).Sequence(9);
  const auto g = Load(a);
  EXPECT_EQ(g->ClassifyPath(), kPathLines);
  EXPECT_EQ(Views(g->lines.horizontal), (std::vector<LineView>{{H, 100, 100, 300}}));
  const CGRDXLine& line = *g->lines.horizontal[0];
  EXPECT_FLOAT_EQ(line.width, 0.5f);
  EXPECT_FLOAT_EQ(line.color.blue, 1);
  EXPECT_FALSE(line.fromFill);
  EXPECT_EQ(line.sequence, 9);
  EXPECT_EQ(line.lineType, 1);

  PathRecord b;  // 3 across is within the axis tolerance of 5
  b.M(100, 100).L(103, 300).Paint(PAINT_STROKE).Dashed();
  const auto v = Load(b);
  EXPECT_EQ(v->ClassifyPath(), kPathLines);
  // A stroke slightly off its axis is straightened onto the middle of its two ends: (100 + 103) /
  // 2 = 101.5.
  EXPECT_EQ(Views(v->lines.vertical), (std::vector<LineView>{{V, 101.5f, 100, 300}}));
  EXPECT_EQ(v->lines.vertical[0]->lineType, 2);
}

// A path whose strokes are all too short answers kPathNothing, not kPathLines with empty lists.
// The cases sit just on either side of each limit.
TEST(RulingClassify, ShortStrokesAreSkipped) {
  struct Case {
    // The stroke starts at the origin, so x and y are also its extent across and up. Each x here
    // is far below the axis tolerance of 5, so a stroke that is kept lands in the vertical list.
    float x, y;
    int answer;
    size_t vertical;
  };
  const Case cases[] = {
      {1.0f, 0.5f, kPathNothing, 0},   // both within 1.0
      {0.0f, 1.9f, kPathNothing, 0},   // exactly the same x and within 2.0
      {0.001f, 1.9f, kPathLines, 1},   // not exactly the same x: a line of 1.9
      {1.5f, 1.02f, kPathNothing, 0},  // a line, but not longer than 1.02
      {1.5f, 1.03f, kPathLines, 1},
  };
  for (const Case& c : cases) {
    PathRecord p;
    p.M(0, 0).L(c.x, c.y).Paint(PAINT_STROKE);
    const auto g = Load(p);
    EXPECT_EQ(g->ClassifyPath(), c.answer) << c.x << "," << c.y;
    EXPECT_EQ(g->lines.vertical.size(), c.vertical) << c.x << "," << c.y;
  }
}

// A slanted segment counts as a ruling when it is the path's sole stroke; two joined ones make the
// path a drawing, which still has no lines after FinishLines.
TEST(RulingClassify, SlantedStrokes) {
  PathRecord two;
  two.M(0, 0).L(100, 100).L(200, 0).Paint(PAINT_STROKE);
  const auto drawing = Load(two);
  EXPECT_EQ(drawing->ClassifyPath(), kPathDrawing);
  drawing->FinishLines();
  EXPECT_EQ(LineCount(*drawing), 0u);

  PathRecord one;
  one.M(0, 0).L(100, 100).Paint(PAINT_STROKE);
  const auto single = Load(one);
  EXPECT_EQ(single->ClassifyPath(), kPathLines);
  ASSERT_EQ(single->lines.other.size(), 1u);
  EXPECT_EQ(single->lines.other[0]->GetLineKind(), kRulingSlanted);
}

// AddSideLine answers 1 for a vertical line kept, 2 for a slanted one, and 0 both for a line
// dropped and for a horizontal one kept. An answer of 0 therefore doesn't tell whether a line was
// added; the list sizes checked at the end do.
TEST(RulingClassify, RulingFromSegmentAxisAndLengthRules) {
  CGRDXGraphic g;
  g.fillColor = rulings::Rgb(0, 1, 0);
  const float w = 1;
  EXPECT_EQ(g.AddSideLine(0, 0, 5, 100, w, true), 1);  // 5 across: vertical
  EXPECT_EQ(g.AddSideLine(0, 0, 5.02f, 100, w, true), 2);  // beyond the tolerance: slanted
  EXPECT_EQ(g.AddSideLine(0, 0, 0, 1.02f, w, true), 0);
  EXPECT_EQ(g.AddSideLine(0, 0, 0, 1.03f, w, true), 1);
  EXPECT_EQ(g.AddSideLine(0, 0, 20, 0, w, true), 0);  // horizontal lines answer 0 even when kept
  // The vertical test comes before the horizontal one: 4.9 across passes as vertical, and its
  // height of 0 then fails the length rule. The same segment 20 across is kept as horizontal.
  EXPECT_EQ(g.AddSideLine(0, 0, 4.9f, 0, w, true), 0);  // within 5 across: a vertical line too short
  // The ends are given from 40 down to 10 and are stored in rising order, as the third view below
  // shows.
  EXPECT_EQ(g.AddSideLine(0.005f, 40, 0.005f, 10, w, false), 1);
  EXPECT_EQ(Views(g.lines.vertical),
            (std::vector<LineView>{{V, 2.5f, 0, 100}, {V, 0, 0, 1.03f}, {V, 0, 10, 40}}));
  EXPECT_EQ(g.lines.horizontal.size(), 1u);
  EXPECT_EQ(g.lines.other.size(), 1u);
  EXPECT_TRUE(g.lines.vertical[0]->fromFill);
  EXPECT_FLOAT_EQ(g.lines.vertical[0]->color.green, 1);  // the fill colour with the flag
  EXPECT_FLOAT_EQ(g.lines.vertical[2]->color.green, 0);
}

TEST(RulingClassify, FilledAndStrokedRectangles) {
  PathRecord fill;
  // Re takes two opposite corners, not a corner and a size: this box is 200 wide and 50 high. Each
  // of the two boxes gives four sides, hence 8 lines.
  fill.Re(10, 10, 210, 60).Re(10, 300, 210, 350).Paint(PAINT_FILL).Fill(0.5f, 0.5f, 0.5f);
  const auto f = Load(fill);
  EXPECT_EQ(f->ClassifyPath(), kPathRects);
  EXPECT_EQ(LineCount(*f), 8u);
  for (const auto* list : {&f->lines.horizontal, &f->lines.vertical}) {
    for (const auto& l : *list) {
      EXPECT_TRUE(l->fromFill);
      EXPECT_FLOAT_EQ(l->color.red, 0.5f);
    }
  }
  ASSERT_EQ(f->rects.size(), 2u);
  EXPECT_FLOAT_EQ(f->rects[1]->Y1(), 300);

  PathRecord bar;
  // Only 0.5 high, the box shrinks to one line along its middle, y = (100 + 100.5) / 2 = 100.25,
  // with the lost height as its width. It gives no filled rectangle, yet the answer is still
  // kPathRects.
  bar.Re(10, 100, 210, 100.5f).Paint(PAINT_FILL);
  const auto b = Load(bar);
  EXPECT_EQ(b->ClassifyPath(), kPathRects);
  EXPECT_EQ(Views(b->lines.horizontal), (std::vector<LineView>{{H, 100.25f, 10, 210}}));
  EXPECT_FLOAT_EQ(b->lines.horizontal[0]->width, 0.5f);
  EXPECT_TRUE(b->rects.empty());

  PathRecord dot;
  // With 0.5 both ways there is no long direction left to make a line of.
  dot.Re(10, 100, 10.5f, 100.5f).Paint(PAINT_FILL);
  EXPECT_EQ(Load(dot)->ClassifyPath(), kPathNothing);

  PathRecord stroke;
  stroke.Re(10, 10, 110, 60).Paint(PAINT_STROKE).Width(2).Stroke(1, 0, 0).Fill(0, 0, 1);
  const auto s = Load(stroke);
  EXPECT_EQ(s->ClassifyPath(), kPathRects);
  EXPECT_EQ(Views(s->lines.horizontal), (std::vector<LineView>{{H, 10, 10, 110}, {H, 60, 10, 110}}));
  // The order of the list is checked too: the side at x = 110 comes before the one at x = 10.
  EXPECT_EQ(Views(s->lines.vertical), (std::vector<LineView>{{V, 110, 10, 60}, {V, 10, 10, 60}}));
  EXPECT_FLOAT_EQ(s->lines.vertical[0]->color.red, 1);
  EXPECT_FALSE(s->lines.vertical[0]->fromFill);
  EXPECT_FLOAT_EQ(s->lines.vertical[0]->width, 2);
  EXPECT_TRUE(s->rects.empty());

  // A fill under a clip gives its sides but no filled rectangle.
  PathRecord clipped;
  clipped.Re(10, 10, 110, 60).Paint(PAINT_FILL);
  const auto c = Load(clipped);
  // The clip is larger than the box and cuts nothing off; its mere presence keeps the filled
  // rectangle out. It has to be added before ClassifyPath runs.
  c->clipShapes.push_back(RectClip(0, 0, 500, 500));
  EXPECT_EQ(c->ClassifyPath(), kPathRects);
  EXPECT_EQ(LineCount(*c), 4u);
  EXPECT_TRUE(c->rects.empty());
}

// A 100 x 50 box with corners of radius 5; `corners` of them curved.
PathRecord RoundedBox(int corners) {
  // The control points follow the usual cubic approximation of a quarter circle, about 0.552 of
  // the radius from each end: 5 x 0.552 = 2.76, hence 97.76 and 2.24.
  PathRecord p;
  p.M(5, 0).L(95, 0).C(97.76f, 0, 100, 2.24f, 100, 5).L(100, 45).C(100, 47.76f, 97.76f, 50, 95, 50).L(5, 50);
  p.C(2.24f, 50, 0, 47.76f, 0, 45).L(0, 5);
  if (corners == 4) {
    p.C(0, 2.24f, 2.24f, 0, 5, 0);
  } else {
    // The last corner is cut straight from (0, 5) to (5, 0), so the outline still ends where it
    // began and differs in this one curve alone.
    p.L(5, 0);
  }
  p.Paint(PAINT_STROKE);
  return p;
}

TEST(RulingClassify, RoundedCornersAreSquared) {
  PathRecord four = RoundedBox(4);
  const auto g = Load(four);
  EXPECT_EQ(g->ClassifyPath(), kPathLines);
  // Four straight sides, plus a vertical and a horizontal piece for each of the four corners: 4 +
  // 4 x 2 = 12.
  EXPECT_EQ(LineCount(*g), 12u);
  // The top right corner gives a vertical side at 100 and a horizontal one at 0.
  EXPECT_EQ(rulings::View(*g->lines.vertical[0]), (LineView{V, 100, 0, 5}));
  EXPECT_EQ(rulings::View(*g->lines.horizontal[1]), (LineView{H, 0, 95, 100}));

  PathRecord three = RoundedBox(3);
  EXPECT_EQ(Load(three)->ClassifyPath(), kPathDrawing);

  // Filled paths take no corner curves: the curve is a drawing.
  PathRecord filled = RoundedBox(4);
  filled.Paint(PAINT_FILL);
  EXPECT_EQ(Load(filled)->ClassifyPath(), kPathDrawing);
}

// The two points given for the curve are 2.9 apart along each axis in the first path and 3.1 apart
// along x in the second, which is enough to turn the lines into a drawing.
TEST(RulingClassify, CurvePointsCloseTogetherAreIgnored) {
  PathRecord near;
  near.M(0, 0).L(100, 0).Add(rulings::Seg(SEG_CURVE_V, {101, 1, 103.9f, 3.9f})).Paint(PAINT_STROKE);
  EXPECT_EQ(Load(near)->ClassifyPath(), kPathLines);
  PathRecord far;
  far.M(0, 0).L(100, 0).Add(rulings::Seg(SEG_CURVE_Y, {101, 1, 104.1f, 1})).Paint(PAINT_STROKE);
  EXPECT_EQ(Load(far)->ClassifyPath(), kPathDrawing);
}

TEST(RulingClassify, FillAndStrokeTwinBoxesKeepTheirSidesOnly) {
  PathRecord twin;
  // The corners differ by 1 and 2 at one end and by 2 and 1 at the other, close enough to be
  // twins. Both boxes keep their four sides, but neither becomes a filled rectangle.
  twin.Re(10, 10, 210, 60).Re(11, 12, 212, 61).Paint(PAINT_FILL_STROKE);
  const auto g = Load(twin);
  EXPECT_EQ(g->ClassifyPath(), kPathRects);
  EXPECT_EQ(LineCount(*g), 8u);
  EXPECT_TRUE(g->rects.empty());

  PathRecord apart;  // 3.1 apart: two filled boxes
  // A single coordinate out of reach is enough: the other three are equal.
  apart.Re(10, 10, 210, 60).Re(13.1f, 10, 210, 60).Paint(PAINT_FILL_STROKE);
  const auto a = Load(apart);
  (void)a->ClassifyPath();
  EXPECT_EQ(a->rects.size(), 2u);

  PathRecord evenOdd;  // other paints keep twins
  evenOdd.Re(10, 10, 210, 60).Re(11, 12, 212, 61).Paint(PAINT_FILL_STROKE_EVENODD);
  const auto e = Load(evenOdd);
  (void)e->ClassifyPath();
  EXPECT_EQ(e->rects.size(), 2u);
}

// Three segments are drawn and the closing paint supplies the fourth side. Both sizes classify
// alike as kPathLines; FinishLines then drops the box 10 wide altogether, and gives the box 30
// wide a filled rectangle in the fill colour beside its four lines.
TEST(RulingClassify, ClosedFourLineBoxes) {
  struct Case {
    float side;
    size_t lines, rects;
  };
  for (const Case& c : {Case{10, 0, 0}, Case{30, 4, 1}}) {
    PathRecord p;
    p.M(0, 0).L(c.side, 0).L(c.side, 30).L(0, 30).Paint(PAINT_CLOSE_FILL_STROKE_EVENODD).Fill(0, 0.5f, 0);
    const auto g = Load(p);
    EXPECT_EQ(g->ClassifyPath(), kPathLines);
    g->FinishLines();
    EXPECT_EQ(LineCount(*g), c.lines) << c.side;
    ASSERT_EQ(g->rects.size(), c.rects) << c.side;
    if (c.rects == 1) {
      EXPECT_FLOAT_EQ(g->rects[0]->x2, 30);
      EXPECT_FLOAT_EQ(g->rects[0]->y2, 30);
      EXPECT_FLOAT_EQ(g->rects[0]->color.green, 0.5f);
    }
  }
}

// An outline 200 long and 4 thick is exported as its centre line, y = (0 + 4) / 2 = 2, and its
// short ends leave no vertical lines behind.
TEST(RulingClassify, ThickStrokeOutlineBecomesOneLine) {
  PathRecord p;
  p.M(0, 0).L(200, 0).L(200, 4).L(0, 4).H().Paint(PAINT_STROKE);
  const auto g = Load(p);
  EXPECT_EQ(g->ClassifyPath(), kPathLines);
  CGRDXLineStore store;
  g->ExportLines(store, p.Record(), true);
  EXPECT_EQ(Views(store.horizontalLines), (std::vector<LineView>{{H, 2, 0, 200}}));
  EXPECT_TRUE(store.verticalLines.empty());

  // Upright: the ends must be more than 5 long to be horizontal lines at all.
  PathRecord q;
  // At 5.5 the ends just pass as horizontal; at 5 or less they would be taken for vertical lines
  // of no length and dropped. The centre line is at 5.5 / 2 = 2.75.
  q.M(0, 0).L(0, 200).L(5.5f, 200).L(5.5f, 0).H().Paint(PAINT_STROKE);
  const auto u = Load(q);
  EXPECT_EQ(u->ClassifyPath(), kPathLines);
  CGRDXLineStore upright;
  u->ExportLines(upright, q.Record(), true);
  EXPECT_EQ(Views(upright.verticalLines), (std::vector<LineView>{{V, 2.75f, 0, 200}}));
  EXPECT_TRUE(upright.horizontalLines.empty());
}

TEST(RulingClassify, ClippedStrokesAreCutAndTheSegmentRewritten) {
  PathRecord p;
  p.M(50, -20).L(50, 120).Paint(PAINT_STROKE);
  const auto g = Load(p);
  g->clipShapes.push_back(RectClip(0, 0, 100, 100));
  EXPECT_EQ(g->ClassifyPath(), kPathLines);
  EXPECT_EQ(Views(g->lines.vertical), (std::vector<LineView>{{V, 50, 0, 100}}));
  // Segment 0 is the move and segment 1 the line. Its end point is changed from 120 to the clip's
  // edge at 100, so code that reads the segments after ClassifyPath sees the cut path.
  EXPECT_FLOAT_EQ(g->segments[1]->points[0].y, 100);

  PathRecord r;
  r.Re(1, 1, 120, 50).Paint(PAINT_STROKE);
  const auto rect = Load(r);
  rect->clipShapes.push_back(RectClip(0, 0, 100, 100));
  EXPECT_EQ(rect->ClassifyPath(), kPathRects);
  EXPECT_EQ(Views(rect->lines.horizontal), (std::vector<LineView>{{H, 1, 1, 100}, {H, 50, 1, 100}}));
}

// The skipped segments have no point at all, one corner of a rectangle, and one point of a curve.
// They must not move the current point either: the last line still starts at (0, 0), not at (5, 5)
// or (1, 1).
TEST(RulingClassify, SegmentsWithoutTheirPointsAreSkipped) {
  PathRecord p;
  p.M(0, 0).Add(rulings::Seg(SEG_LINETO, {})).Add(rulings::Seg(SEG_RECT, {5, 5}));
  p.Add(rulings::Seg(SEG_CURVETO, {1, 1}));
  p.L(0, 100).Paint(PAINT_STROKE);
  const auto g = Load(p);
  EXPECT_EQ(g->ClassifyPath(), kPathLines);
  EXPECT_EQ(Views(g->lines.vertical), (std::vector<LineView>{{V, 0, 0, 100}}));
}

TEST(RulingClassify, ExportHandsOnUnconsumedLinesAndRecordsPerRectangle) {
  PathRecord p;
  p.Re(10, 10, 110, 60).Re(10, 100, 110, 160).Paint(PAINT_FILL).Fill(0.3f, 0.3f, 0.3f).Sequence(4);
  const auto g = Load(p);
  ASSERT_EQ(g->ClassifyPath(), kPathRects);
  // A consumed line is held back from the export: of the four horizontal sides three go out, while
  // the four vertical ones all do.
  g->lines.horizontal[0]->consumed = true;
  CGRDXLineStore store;
  // With false nothing is handed on, and the graphic keeps its lines and rectangles, so the second
  // call can still export them.
  g->ExportLines(store, p.Record(), false);
  EXPECT_TRUE(store.horizontalLines.empty());
  EXPECT_TRUE(store.filledRects.empty());
  EXPECT_TRUE(store.exportList.empty());

  g->ExportLines(store, p.Record(), true);
  EXPECT_EQ(store.horizontalLines.size(), 3u);
  EXPECT_EQ(store.verticalLines.size(), 4u);
  EXPECT_EQ(store.filledRects.size(), 2u);
  ASSERT_EQ(store.exportList.size(), 2u);
  const GraphicGroupTD& copy = *store.exportList[0]->path;
  // Each rectangle's record carries a copy of the whole path, both segments, in an array separate
  // from the source record's.
  EXPECT_EQ(copy.segmentCount, 2);
  EXPECT_NE(copy.segments, p.Record().segments);
  // In the copied segment y1 is the second corner's y, 160, whereas Y1() of a filled rectangle
  // gave the first corner's in the test above.
  EXPECT_FLOAT_EQ(copy.segments[1].y1, 160);
  EXPECT_EQ(copy.sequence, 4);
  EXPECT_TRUE(store.exportList[0]->clips.empty());

  // A drawing exports nothing.
  PathRecord d;
  d.M(0, 0).L(100, 100).L(200, 0).Paint(PAINT_STROKE);
  const auto drawing = Load(d);
  (void)drawing->ClassifyPath();
  CGRDXLineStore empty;
  drawing->ExportLines(empty, d.Record(), true);
  EXPECT_TRUE(empty.otherLines.empty());
}

}  // namespace
