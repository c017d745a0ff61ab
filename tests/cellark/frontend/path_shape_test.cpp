// Clip table, rectangle expansion and the records a shape turns back into.

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "1_model/CPathShape.h"

namespace {

// These tests pass hand-made segment records through the clip table and check the shapes it
// builds, how a rectangle expands, and how a shape goes back into records. Seg makes one record
// and Clip puts a header over a vector of them. AddClipPath turns that into a shape and
// FindClipPath hands it out as a shared pointer, so an expansion done through one pointer shows in
// the table too. The last test looks at the small point list inside a segment.
PathSegmentTD Seg(int32_t type, std::vector<float> xy) {
  PathSegmentTD s;
  s.type = type;
  s.pointCount = static_cast<int32_t>(xy.size() / 2);
  // The pointers stand in coordinate order, so {10, 20, 30, 40} fills x0, y0, x1, y1 and the count
  // is 4 / 2 = 2. Values after the eighth are not stored.
  float* v[8] = {&s.x0, &s.y0, &s.x1, &s.y1, &s.x2, &s.y2, &s.x3, &s.y3};
  for (size_t i = 0; i < xy.size() && i < 8; ++i) *v[i] = xy[i];
  return s;
}

// The record borrows the vector's array. Keep the vector alive and its size unchanged while the
// record is in use, and don't give the record to ClippingPathDeleter, which would free memory the
// vector owns.
ClippingPathTD Clip(int kind, std::vector<PathSegmentTD>& segs) {
  ClippingPathTD c;
  c.kind = kind;
  c.segmentCount = static_cast<int32_t>(segs.size());
  c.segmentCapacity = c.segmentCount;
  c.segments = segs.data();
  return c;
}

TEST(ClipPathTable, SecondPathUnderAKeyReplacesTheFirst) {
  std::vector<PathSegmentTD> first = {Seg(SEG_RECT, {0, 0, 10, 10})};
  std::vector<PathSegmentTD> second = {Seg(SEG_MOVETO, {1, 2}), Seg(SEG_LINETO, {3, 4}), Seg(SEG_CLOSE, {})};
  CClipPathTable table;
  table.AddClipPath(Clip(1, first), 7);
  const std::shared_ptr<CPathShape> old = table.FindClipPath(7);
  table.AddClipPath(Clip(2, second), 7);
  const std::shared_ptr<CPathShape> shape = table.FindClipPath(7);
  ASSERT_TRUE(shape);
  EXPECT_EQ(shape->kind, 2);
  ASSERT_EQ(shape->segments.size(), 3u);
  EXPECT_EQ(shape->segments[1]->op, SEG_LINETO);
  EXPECT_FLOAT_EQ(shape->segments[1]->points[0].y, 4.0f);
  EXPECT_TRUE(shape->segments[2]->points.empty());
  // A holder of the replaced shape keeps it.
  EXPECT_EQ(old->segments.size(), 1u);
  // A count of 1 shows that the table let go of its own reference when the key was reused.
  EXPECT_EQ(old.use_count(), 1);
  EXPECT_FALSE(table.FindClipPath(8));
}

TEST(ClipPathTable, MinusOneIsNeverFoundAndCountsAreBounded) {
  std::vector<PathSegmentTD> segs = {Seg(SEG_LINETO, {1, 1})};
  segs[0].pointCount = 9;  // more than a record holds
  CClipPathTable table;
  table.AddClipPath(Clip(1, segs), -1);
  // The path is stored under -1 all the same; only the lookup refuses that key.
  EXPECT_EQ(table.Size(), 1u);
  EXPECT_FALSE(table.FindClipPath(-1));

  table.AddClipPath(Clip(1, segs), 3);
  // The announced 9 points are cut to the 4 that a record has room for.
  EXPECT_EQ(table.FindClipPath(3)->segments[0]->points.size(), 4u);

  ClippingPathTD negative = Clip(1, segs);
  negative.segmentCount = -5;
  table.AddClipPath(negative, 4);
  // A bad count still gives a shape under its key, only without segments.
  EXPECT_TRUE(table.FindClipPath(4)->segments.empty());
  ClippingPathTD null;
  null.segmentCount = 3;
  table.AddClipPath(null, 5);
  EXPECT_TRUE(table.FindClipPath(5)->segments.empty());
}

TEST(PathShape, ExpandRectangleGivesAClosedPolygon) {
  // Expansion rebuilds the whole list from the leading rectangle, so the line after it is gone
  // from the five segments.
  std::vector<PathSegmentTD> segs = {Seg(SEG_RECT, {10, 20, 30, 40}), Seg(SEG_LINETO, {0, 0})};
  CClipPathTable table;
  table.AddClipPath(Clip(1, segs), 0);
  std::shared_ptr<CPathShape> shape = table.FindClipPath(0);
  shape->ExpandRectangle();
  ASSERT_EQ(shape->segments.size(), 5u);
  const int ops[5] = {6, 1, 1, 1, 1};
  // From corners (10, 20) and (30, 40) the outline goes along y = 20, up x = 30, back along y =
  // 40, and ends on its first point.
  const float pts[5][2] = {{10, 20}, {30, 20}, {30, 40}, {10, 40}, {10, 20}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(shape->segments[i]->op, ops[i]);
    ASSERT_EQ(shape->segments[i]->points.size(), 1u);
    EXPECT_FLOAT_EQ(shape->segments[i]->points[0].x, pts[i][0]);
    EXPECT_FLOAT_EQ(shape->segments[i]->points[0].y, pts[i][1]);
  }

  // Records: one per segment; a record's unused points stay as they were.
  std::vector<PathSegmentTD> out(5);
  out[0].x3 = 99.0f;
  // The caller provides the room: one record for each segment.
  shape->WriteSegmentRecords(out.data());
  EXPECT_EQ(out[2].type, SEG_LINETO);
  EXPECT_EQ(out[2].pointCount, 1);
  EXPECT_FLOAT_EQ(out[2].x0, 30.0f);
  EXPECT_FLOAT_EQ(out[0].x3, 99.0f);

  ClippingPathTD clip;
  // This call allocates the array, unlike WriteSegmentRecords, and the caller must free it. That
  // happens once, through the heap copy below.
  shape->ToClippingPathTD(clip);
  EXPECT_EQ(clip.kind, 1);
  EXPECT_EQ(clip.segmentCount, 5);
  EXPECT_EQ(clip.segmentCapacity, 5);
  EXPECT_FLOAT_EQ(clip.segments[3].y0, 40.0f);
  EXPECT_FLOAT_EQ(clip.segments[3].x1, 0.0f);
  // The record frees its array with it (ASan reports a leak otherwise).
  std::shared_ptr<ClippingPathTD> owned(new ClippingPathTD(clip), ClippingPathDeleter{});
}

TEST(PathShape, NonRectangleStaysAndEmptyShapeGivesZeroCounts) {
  CPathShape shape;
  shape.kind = 2;
  ClippingPathTD clip;
  shape.ToClippingPathTD(clip);
  EXPECT_EQ(clip.segmentCount, 0);
  EXPECT_EQ(clip.segmentCapacity, 0);
  EXPECT_EQ(clip.kind, 2);
  FreeClipSegments(clip);

  shape.ExpandRectangle();
  EXPECT_TRUE(shape.segments.empty());
  // A rectangle counts only as the first segment; here it comes second and both segments stay.
  std::vector<PathSegmentTD> segs = {Seg(SEG_MOVETO, {1, 1}), Seg(SEG_RECT, {0, 0, 5, 5})};
  CClipPathTable table;
  table.AddClipPath(Clip(1, segs), 0);
  table.FindClipPath(0)->ExpandRectangle();
  EXPECT_EQ(table.FindClipPath(0)->segments.size(), 2u);
}

TEST(PathPoints, HoldsFourPointsInOrderAndRefusesAFifth) {
  CPathSegment segment;
  EXPECT_TRUE(segment.points.empty());
  for (int i = 0; i < 4; ++i) segment.points.push_back(CPathPoint{static_cast<float>(i), -static_cast<float>(i)});
  // The refused push must also leave the list as it was, which the size check after it confirms.
  EXPECT_THROW(segment.points.push_back(CPathPoint{9, 9}), std::length_error);
  ASSERT_EQ(segment.points.size(), 4u);
  float x = 0;
  for (const CPathPoint& p : segment.points) EXPECT_FLOAT_EQ(p.x, x++);
  EXPECT_FLOAT_EQ(segment.points.back().y, -3.0f);

  // A copied segment owns its points: changing the copy leaves the original.
  CPathSegment copy = segment;
  copy.points[0] = CPathPoint{7, 7};
  EXPECT_FLOAT_EQ(segment.points.front().x, 0.0f);
  copy.points.clear();
  EXPECT_EQ(segment.points.size(), 4u);
}

}  // namespace
