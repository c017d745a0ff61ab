// Ruling-line classes: construction, the tolerant comparisons at their
// boundaries, merging by colour, splitting, and what each class refuses.

#include <gtest/gtest.h>

#include "3_analysis/CGRDXLine.h"
#include "rulings_test_util.h"

namespace {

using rulings::ErrCode;
using rulings::Horz;
using rulings::Rgb;
using rulings::Vert;

// The two y values are averaged for the position, (100 + 102) / 2 = 101, and both end points take
// that y. The range is sorted to 5..10 for the span arithmetic, while X1 and X2 stay in the order
// given, 10 then 5, so X1 need not equal GetStart.
TEST(RulingLine, HorizontalOrdersItsRangeButKeepsItsEndPoints) {
  const auto line = Horz(10, 100, 5, 102);
  EXPECT_EQ(line->GetLineKind(), kRulingHorizontal);
  EXPECT_FLOAT_EQ(Val(line->GetPosition()), 101.0f);
  EXPECT_FLOAT_EQ(Val(line->GetStart()), 5.0f);
  EXPECT_FLOAT_EQ(Val(line->GetEnd()), 10.0f);
  EXPECT_FLOAT_EQ(line->X1(), 10.0f);
  EXPECT_FLOAT_EQ(line->X2(), 5.0f);
  EXPECT_FLOAT_EQ(line->Y1(), 101.0f);
  EXPECT_FLOAT_EQ(line->Y2(), 101.0f);
  EXPECT_FLOAT_EQ(Val(line->GetLength()), 5.0f);
  // GetKind tells rulings from other page elements, not one direction from another: a slanted
  // ruling also answers 0 and a line group 3. Direction has to be read from GetLineKind.
  EXPECT_EQ(line->GetKind(), 0);

  // The composer's own vertical lines keep what they are given.
  CGRDXVertLine own(90.0f, 10.0f, 33.0f);
  // The three-float constructor takes start, end and position and does not sort, so start 90 stays
  // above end 10. Code that needs an ordered range cannot assume one from lines built this way.
  EXPECT_FLOAT_EQ(Val(own.GetStart()), 90.0f);
  EXPECT_FLOAT_EQ(Val(own.GetEnd()), 10.0f);
  EXPECT_FLOAT_EQ(Val(own.GetPosition()), 33.0f);
  EXPECT_FLOAT_EQ(own.X1(), 33.0f);
  EXPECT_FLOAT_EQ(own.Y2(), 10.0f);
  EXPECT_EQ(own.lineType, 1);
  EXPECT_FLOAT_EQ(own.width, 1.0f);
}

// The range and the end points are two views of one line and must move together. For a vertical
// line the position drives both x values, and the start and end drive Y1 and Y2. After
// ResetStart(7) the vertical span is 95 - 7 = 88.
TEST(RulingLine, SettersMoveTheEndPoints) {
  const auto v = Vert(50, 10, 50, 90);
  v->SetPosition(60);
  v->SetStart(5);
  v->SetEnd(95);
  EXPECT_FLOAT_EQ(v->X1(), 60);
  EXPECT_FLOAT_EQ(v->X2(), 60);
  EXPECT_FLOAT_EQ(v->Y1(), 5);
  EXPECT_FLOAT_EQ(v->Y2(), 95);
  v->ResetStart(7);
  EXPECT_FLOAT_EQ(Val(v->GetStart()), 7);
  EXPECT_FLOAT_EQ(v->Y1(), 7);
  EXPECT_FLOAT_EQ(Val(v->GetVerticalSpan()), 88);
  EXPECT_FLOAT_EQ(Val(v->GetHorizontalSpan()), 0);
}

// Two limits are pinned here. Lines are near while their positions differ by less than 6, and
// merging needs a position difference and a gap along the line of at most 3. In the third case
// both are exactly 3 and merging is allowed; 0.02 more on either one refuses it. Both lines have
// the default colour, so the colour rule plays no part.
TEST(RulingLine, NearnessAndMergeDistancesAtTheirBoundaries) {
  struct Case {
    float otherY, otherStart, otherEnd;
    bool near, canMerge, apart;
  };
  // This line: y 100 from 0 to 50.
  const Case cases[] = {
      {105.98f, 0, 50, true, false, true},
      {106.0f, 0, 50, false, false, true},
      {103.0f, 53.0f, 80, true, true, false},
      {103.0f, 53.02f, 80, true, false, true},
      {103.02f, 10, 40, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.otherY << " " << c.otherStart);
    const auto a = Horz(0, 100, 50, 100);
    const auto b = Horz(c.otherStart, c.otherY, c.otherEnd, c.otherY);
    EXPECT_EQ(a->IsNear(*b), c.near);
    EXPECT_EQ(a->CanMerge(*b), c.canMerge);
    EXPECT_EQ(a->IsApart(*b), c.apart);
  }
}

// The overlap is measured against 0.67 of a line's length. Red 0..100 and black 60..200 share 40,
// against limits of 67 and 0.67 * 140 = 93.8. In the second pair the overlap 20..100 is 80, above
// both 67 and 60.3. Each pair is asked in both directions, because the answer must not depend on
// which line asks.
TEST(RulingLine, DifferentColoursMergeOnlyWhenTheyOverlapTwoThirds) {
  const ColorValueTD red = Rgb(1, 0, 0);
  const ColorValueTD black = Rgb(0, 0, 0);
  const auto redShort = Horz(0, 50, 100, 50, red);
  const auto blackLong = Horz(60, 50, 200, 50, black);
  EXPECT_FALSE(redShort->CanMerge(*blackLong));  // 40 is not above 67 nor 93.8
  EXPECT_FALSE(blackLong->CanMerge(*redShort));
  const auto blackFirst = Horz(0, 50, 100, 50, black);
  const auto redLater = Horz(20, 50, 110, 50, red);
  EXPECT_TRUE(blackFirst->CanMerge(*redLater));  // 80 > 67
  EXPECT_TRUE(redLater->CanMerge(*blackFirst));
  // Equal colours merge whatever the overlap.
  EXPECT_TRUE(Horz(0, 50, 100, 50, red)->CanMerge(*Horz(102, 50, 300, 50, red)));
}

// Merge widens the range to the union, 0..50 with 40..90 giving 0..90, and leaves the position
// alone, unlike Extend and Absorb. A vertical line also takes the other line's index and colour
// when that index is larger than its own.
TEST(RulingLine, MergeTakesColourAndIndexOnlyForVerticalLines) {
  const auto h1 = Horz(0, 10, 50, 10, Rgb(1, 0, 0));
  const auto h2 = Horz(40, 11, 90, 11, Rgb(0, 0, 1));
  h1->index = 1;
  h2->index = 2;
  h1->Merge(*h2);
  EXPECT_FLOAT_EQ(Val(h1->GetStart()), 0);
  EXPECT_FLOAT_EQ(Val(h1->GetEnd()), 90);
  EXPECT_FLOAT_EQ(h1->X2(), 90);
  EXPECT_FLOAT_EQ(Val(h1->GetPosition()), 10);  // position unchanged
  EXPECT_EQ(h1->index, 1);
  EXPECT_FLOAT_EQ(h1->color.red, 1);

  const auto v1 = Vert(10, 0, 10, 50, Rgb(1, 0, 0));
  const auto v2 = Vert(11, 40, 11, 90, Rgb(0, 0, 1));
  v1->index = 1;
  v2->index = 2;
  v1->Merge(*v2);
  EXPECT_FLOAT_EQ(Val(v1->GetEnd()), 90);
  EXPECT_EQ(v1->index, 2);
  EXPECT_FLOAT_EQ(v1->color.blue, 1);
  EXPECT_FLOAT_EQ(v1->color.red, 0);

  // The larger index merging a smaller one keeps its own.
  const auto v3 = Vert(10, 0, 10, 50, Rgb(0, 1, 0));
  v3->index = 5;
  v3->Merge(*v2);
  EXPECT_EQ(v3->index, 5);
  EXPECT_FLOAT_EQ(v3->color.green, 1);
}

// The new piece runs from the start of the line to the given point. It inherits colour, fromFill
// and consumed, but its index and sequence begin at 0, so a caller that needs them must set them.
TEST(RulingLine, SplitAtMakesANewLineUpToThePoint) {
  const auto v = Vert(50, 10, 50, 90, Rgb(0.2f, 0.3f, 0.4f));
  v->lineType = 2;
  v->width = 0.5f;
  v->fromFill = true;
  v->sequence = 7;
  v->index = 3;
  const float at = 40;
  const CGRDXLinePtr part = v->SplitAt(at);
  EXPECT_EQ(part->GetLineKind(), kRulingVertical);
  EXPECT_FLOAT_EQ(part->X1(), 50);
  EXPECT_FLOAT_EQ(part->Y1(), 10);
  EXPECT_FLOAT_EQ(part->X2(), 50);
  EXPECT_FLOAT_EQ(part->Y2(), 40);
  EXPECT_FLOAT_EQ(Val(part->GetStart()), 10);
  EXPECT_FLOAT_EQ(Val(part->GetEnd()), 40);
  // lineType and width are passed to the constructor; the rest follows the rule.
  EXPECT_FLOAT_EQ(part->width, 0.5f);
  EXPECT_FLOAT_EQ(part->color.green, 0.3f);
  EXPECT_TRUE(part->fromFill);
  EXPECT_FALSE(part->consumed);
  EXPECT_EQ(part->index, 0);
  EXPECT_EQ(part->sequence, 0);
  // The original still spans 10..90 and overlaps the piece, so a caller that wants just the
  // remainder has to move the start itself.
  EXPECT_FLOAT_EQ(Val(v->GetEnd()), 90);  // the split line is unchanged

  const auto h = Horz(0, 20, 100, 20);
  h->consumed = true;
  const CGRDXLinePtr left = h->SplitAt(at);
  EXPECT_EQ(left->GetLineKind(), kRulingHorizontal);
  EXPECT_FLOAT_EQ(left->X2(), 40);
  EXPECT_TRUE(left->consumed);
}

// Both calls average the two positions and take the union of the ranges: 10 and 14 give 12, 10 and
// 20 give 15. Neither tests the distance first; the second pair is 10 apart, beyond the nearness
// limit of 6, and is still absorbed. Extend also marks its argument consumed.
TEST(RulingLine, ExtendConsumesTheOtherLineAbsorbDoesNot) {
  const auto a = Horz(0, 10, 50, 10);
  const auto b = Horz(40, 14, 120, 14);
  a->Extend(*b);
  EXPECT_TRUE(b->consumed);
  EXPECT_FLOAT_EQ(Val(a->GetPosition()), 12);
  EXPECT_FLOAT_EQ(a->Y1(), 12);
  EXPECT_FLOAT_EQ(Val(a->GetEnd()), 120);
  EXPECT_FLOAT_EQ(a->X2(), 120);

  const auto c = Horz(0, 10, 50, 10);
  const auto d = Horz(-5, 20, 30, 20);
  c->Absorb(*d);
  EXPECT_FALSE(d->consumed);
  EXPECT_FLOAT_EQ(Val(c->GetPosition()), 15);
  EXPECT_FLOAT_EQ(Val(c->GetStart()), -5);
  EXPECT_FLOAT_EQ(c->X1(), -5);
  EXPECT_FLOAT_EQ(Val(d->GetPosition()), 20);
}

TEST(RulingLine, CoversAndBeyond) {
  const auto wide = Horz(0, 100, 200, 100);
  // Covering allows the other line to stick out by less than 3 at each end.
  EXPECT_TRUE(wide->Covers(*Horz(-2.9f, 102, 202.9f, 102)));
  // Sticking out by exactly 3 already fails, whereas a merge gap of exactly 3 passes.
  EXPECT_FALSE(wide->Covers(*Horz(-3.0f, 102, 150, 102)));
  EXPECT_FALSE(wide->Covers(*Horz(10, 102, 203.0f, 102)));
  // This line lies well inside the extent, so the position difference of 3.02 alone refuses it.
  EXPECT_FALSE(wide->Covers(*Horz(50, 103.02f, 150, 103.02f)));
  // A line is beyond another when its position is more than 3 greater, or, at nearly the same
  // position, when it starts after the other ends. Position 103 against 100 is not enough, and
  // neither is a start of 10 against an end of 10.
  EXPECT_TRUE(Horz(0, 104, 10, 104)->IsBeyond(*Horz(0, 100, 10, 100)));
  EXPECT_FALSE(Horz(0, 103, 10, 103)->IsBeyond(*Horz(0, 100, 10, 100)));
  EXPECT_TRUE(Horz(20, 101, 30, 101)->IsBeyond(*Horz(0, 100, 10, 100)));
  EXPECT_FALSE(Horz(10, 101, 30, 101)->IsBeyond(*Horz(0, 100, 10, 100)));
  EXPECT_FLOAT_EQ(Val(wide->GetDistance(*Horz(0, 90, 5, 90))), 10);
}

TEST(RulingLine, SlantedRulingsKeepTheirEndPoints) {
  CGRDXSlantLine slant(CPathPoint{0, 0}, CPathPoint{10, 10}, 1, 1.0f, ColorValueTD{});
  EXPECT_EQ(slant.GetLineKind(), kRulingSlanted);
  EXPECT_FLOAT_EQ(slant.X2(), 10);
  EXPECT_FLOAT_EQ(Val(slant.GetHorizontalSpan()), 10);
  EXPECT_EQ(slant.GetKind(), 0);
  slant.index = 4;
  EXPECT_EQ(slant.GetIndex(), 4);
}

// The direction check has to come before any change. After the failed Extend the other line is not
// consumed, and after the failed Merge the range still ends at 50.
TEST(RulingLine, LinesOfAnotherDirectionRaiseTheInternalErrorFirst) {
  const auto h = Horz(0, 10, 50, 10);
  const auto v = Vert(20, 0, 20, 50);
  std::string unit;
  EXPECT_EQ(ErrCode([&] { (void)h->IsNear(*v); }, &unit), 5);
  EXPECT_EQ(unit, "CUtility");
  EXPECT_EQ(ErrCode([&] { h->Extend(*v); }), 5);
  EXPECT_FALSE(v->consumed);
  EXPECT_EQ(ErrCode([&] { v->Merge(*h); }), 5);
  EXPECT_FLOAT_EQ(Val(v->GetEnd()), 50);
}

}  // namespace
