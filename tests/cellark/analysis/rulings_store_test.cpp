// The page line store: solid boxes grouped by colour and united when they
// adjoin, the rulings taken from them, and the line group's cover query.

#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "3_analysis/CGRDXLineGroup.h"
#include "3_analysis/CGRDXLineStore.h"
#include "rulings_test_util.h"

// Boxes print as corners in failure messages.
std::ostream& operator<<(std::ostream& os, const CGRDXBox& b) {
  // This operator stands at global scope because gtest finds printers by argument-dependent
  // lookup, which would not see it inside the unnamed namespace below.
  return os << "(" << b.minX << ", " << b.minY << ")-(" << b.maxX << ", " << b.maxY << ")";
}

namespace {

using rulings::LineView;
using rulings::Load;
using rulings::PathRecord;
using rulings::Views;

constexpr int H = kRulingHorizontal;
constexpr int V = kRulingVertical;

// The family is fixed to CS_DEVICEGRAY even when the three components differ, so tests can change
// the group key through one component alone. The IsNotSolidBox call is more than a check: it puts
// the corners in order before the box is read.
CGRDXGraphicPtr SolidBox(float x1, float y1, float x2, float y2, float r = 0.5f, float g = 0.5f, float b = 0.5f) {
  PathRecord p;
  p.Re(x1, y1, x2, y2).Paint(PAINT_FILL).Fill(r, g, b, CS_DEVICEGRAY);
  const auto graphic = Load(p);
  EXPECT_FALSE(graphic->IsNotSolidBox());  // normalises the corners
  return graphic;
}

// Boxes come out group by group, in member order. The tests compare whole vectors, so they check
// the order of members as well as their extents.
std::vector<CGRDXBox> MemberBoxes(const CGRDXLineStore& store) {
  std::vector<CGRDXBox> boxes;
  for (const auto& [key, group] : store.pathGroups) {
    for (const auto& m : group->Members()) boxes.push_back(*CGRDXPathGroup::BoxOf(*m));
  }
  return boxes;
}


// The second box starts at y = 20, where the first ends, with the same x range, so the two are
// united as soon as the second is added. Extraction then sees one box 0..40, and the shared edge
// at 20 yields no ruling. The right edge is listed before the left one.
TEST(RulingStore, AdjoiningGreyBoxesBecomeOneBox) {
  CGRDXLineStore store;
  store.AddPathToGroup(SolidBox(0, 0, 100, 20));
  store.AddPathToGroup(SolidBox(0, 20, 100, 40));
  EXPECT_EQ(MemberBoxes(store), (std::vector<CGRDXBox>{{0, 0, 100, 40}}));
  store.ExtractGroupedLines();
  EXPECT_EQ(Views(store.horizontalLines), (std::vector<LineView>{{H, 0, 0, 100}, {H, 40, 0, 100}}));
  EXPECT_EQ(Views(store.verticalLines), (std::vector<LineView>{{V, 100, 0, 40}, {V, 0, 0, 40}}));
  for (const auto& l : store.horizontalLines) EXPECT_TRUE(l->fromFill);
  ASSERT_EQ(store.filledRects.size(), 1u);
  EXPECT_FLOAT_EQ(store.filledRects[0]->y2, 40);
  EXPECT_FLOAT_EQ(store.filledRects[0]->color.red, 0.5f);
  EXPECT_TRUE(store.exportList.empty());
}

// A component is multiplied by 255 and truncated. 0.5 gives 127.5 and 0.501 gives 127.755, both
// 127, so those boxes share a group; 0.51 gives 130.05, hence 130 and a second group.
TEST(RulingStore, GroupKeysPackTheColourToEightBits) {
  struct Case {
    float blue;
    size_t groups;
  };
  for (const Case& c : {Case{0.501f, 1}, Case{0.51f, 2}}) {
    CGRDXLineStore store;
    store.AddPathToGroup(SolidBox(0, 0, 100, 20));
    store.AddPathToGroup(SolidBox(0, 20, 100, 40, 0.5f, 0.5f, c.blue));
    EXPECT_EQ(store.pathGroups.size(), c.groups) << c.blue;
  }
  const auto grey = SolidBox(0, 0, 1, 1, 0.5f, 0.5f, 0.51f);
  EXPECT_EQ(CGRDXLineStore::GroupKeyOf(*grey), (CGRDXGroupKey{CS_DEVICEGRAY, 127u << 16 | 127u << 8 | 130u}));
  // Family first, then the packed colour.
  EXPECT_TRUE((CGRDXGroupKey{1, 0xFFFFFF}) < (CGRDXGroupKey{2, 0}));
  EXPECT_TRUE((CGRDXGroupKey{2, 1}) < (CGRDXGroupKey{2, 2}));
  // Components outside 0..1 or not numbers pack without overflow.
  const auto odd = SolidBox(0, 0, 1, 1, 2.0f, std::numeric_limits<float>::quiet_NaN(), -1.0f);
  // Out-of-range components are masked to their low byte instead of clamped, which keeps them out
  // of their neighbours' bits: 2.0 gives 510 and then 254, not-a-number gives 0, and -1.0 gives
  // -255 and then 1.
  EXPECT_EQ(CGRDXLineStore::GroupKeyOf(*odd).packed, (510u & 0xFFu) << 16 | 0u << 8 | (0xFFFFFF01u & 0xFFu));
}

// Equal colour puts both boxes in one group, but the gap from 20 to 25 keeps them separate
// members. Each therefore contributes its own two horizontal edges, at 0, 20, 25 and 45, and its
// own filled rectangle.
TEST(RulingStore, BoxesWithAGapStayApart) {
  CGRDXLineStore store;
  store.AddPathToGroup(SolidBox(0, 0, 100, 20));
  store.AddPathToGroup(SolidBox(0, 25, 100, 45));
  EXPECT_EQ(MemberBoxes(store), (std::vector<CGRDXBox>{{0, 0, 100, 20}, {0, 25, 100, 45}}));
  store.ExtractGroupedLines();
  EXPECT_EQ(store.horizontalLines.size(), 4u);
  EXPECT_EQ(store.filledRects.size(), 2u);
}

TEST(RulingStore, AMiddleBoxJoinsTwoMembersIntoOne) {
  CGRDXLineStore store;
  store.AddPathToGroup(SolidBox(0, 0, 50, 20));    // A
  store.AddPathToGroup(SolidBox(60, 0, 100, 20));  // B
  EXPECT_EQ(MemberBoxes(store).size(), 2u);
  // M first unites with A to 0..60. The grown box now touches B at x = 60, so the group has to
  // look for a neighbour again after a union.
  store.AddPathToGroup(SolidBox(50, 0, 60, 20));   // M
  EXPECT_EQ(MemberBoxes(store), (std::vector<CGRDXBox>{{0, 0, 100, 20}}));
  // A box inside a member changes nothing.
  store.AddPathToGroup(SolidBox(10, 5, 20, 15));
  EXPECT_EQ(MemberBoxes(store), (std::vector<CGRDXBox>{{0, 0, 100, 20}}));
  // Overlapping without a shared extent: a member of its own.
  store.AddPathToGroup(SolidBox(90, 10, 120, 30));
  // The new box overlaps the member 0..100 by 0..20, but the two share neither their x range nor
  // their y range. Their enclosing box would cover area that neither one paints.
  EXPECT_EQ(MemberBoxes(store).size(), 2u);
}

// A difference of 0.005 counts as equal and 0.02 does not. The tolerance applies both to the edges
// that must line up (0.02 off in x fails) and to the gap between the boxes (20 to 20.02 fails).
TEST(RulingStore, AdjoinUsesTheTolerance) {
  const auto a = SolidBox(0, 0, 100, 20);
  EXPECT_TRUE(CGRDXLineStore::RectanglesAdjoin(*a, *SolidBox(0.005f, 20.005f, 100, 40)));
  EXPECT_FALSE(CGRDXLineStore::RectanglesAdjoin(*a, *SolidBox(0.02f, 20, 100, 40)));
  EXPECT_FALSE(CGRDXLineStore::RectanglesAdjoin(*a, *SolidBox(0, 20.02f, 100, 40)));
  EXPECT_TRUE(CGRDXLineStore::RectanglesAdjoin(*SolidBox(0, 0, 10, 10), *SolidBox(-0.005f, -0.005f, 10.005f, 10)));
  const auto b = SolidBox(0, 30, 100, 40);
  // UniteRectangle writes the enclosing box into its first argument and leaves the second
  // untouched. It does not test adjacency: these boxes are 10 apart and still become 0..40, so
  // callers must check first.
  CGRDXLineStore::UniteRectangle(*b, *a);
  EXPECT_EQ(*CGRDXPathGroup::BoxOf(*b), (CGRDXBox{0, 0, 100, 40}));
  EXPECT_EQ(*CGRDXPathGroup::BoxOf(*a), (CGRDXBox{0, 0, 100, 20}));
}

// An open line and a null graphic are both ignored, and neither leaves an empty group behind.
TEST(RulingStore, PathsThatAreNotBoxesAreNotGrouped) {
  CGRDXLineStore store;
  PathRecord p;
  p.M(0, 0).L(10, 10).Paint(PAINT_FILL);
  store.AddPathToGroup(Load(p));
  store.AddPathToGroup(CGRDXGraphicPtr());
  EXPECT_TRUE(store.pathGroups.empty());
}

// A plain first-match scan, box by box: the grouping's index must agree with it.
std::vector<CGRDXBox> ReferenceGrouping(const std::vector<CGRDXBox>& boxes) {
  // Member order is part of the result. A box that adjoins nothing goes to the end, and one that
  // adjoins several joins the earliest.
  std::vector<CGRDXBox> members;
  const auto unite = [](CGRDXBox& a, const CGRDXBox& b) {
    a = CGRDXBox{std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                 std::max(a.maxY, b.maxY)};
  };
  for (const CGRDXBox& p : boxes) {
    size_t s = 0;
    while (s < members.size() && !BoxesAdjoin(members[s], p)) ++s;
    if (s == members.size()) {
      members.push_back(p);
      continue;
    }
    unite(members[s], p);
    // After growing, the member may touch another one. The first such member takes over the union
    // in its own slot and the grown one is erased: with A, B and then M between them, A grows, B
    // absorbs it and slot 0 is removed. The break is needed because the erase shifts the indices,
    // and it limits each added box to one follow-up union.
    for (size_t t = 0; t < members.size(); ++t) {
      if (t != s && BoxesAdjoin(members[t], members[s])) {
        unite(members[t], members[s]);
        members.erase(members.begin() + static_cast<std::ptrdiff_t>(s));
        break;
      }
    }
  }
  return members;
}

TEST(RulingStore, IndexedGroupingMatchesTheFirstMatchScan) {
  // The fixed seed makes each run draw the same boxes, so a failing round can be repeated.
  std::mt19937 random(24);
  for (int round = 0; round < 40; ++round) {
    // The first 20 rounds place boxes on a small grid, where many overlap and adjoin; later rounds
    // spread them out. Every third round allows long spans. Coordinates are multiples of 10 and 5,
    // so edges often coincide exactly.
    std::uniform_int_distribution<int> cell(0, round < 20 ? 12 : 60);
    std::uniform_int_distribution<int> span(1, round % 3 == 0 ? 40 : 3);
    std::vector<CGRDXBox> boxes;
    CGRDXLineStore store;
    // The count grows from 50 boxes in round 0 to 830 in round 39.
    const int count = 50 + round * 20;
    for (int i = 0; i < count; ++i) {
      const float x = float(cell(random)) * 10.0f;
      const float y = float(cell(random)) * 5.0f;
      const CGRDXBox box{x, y, x + float(span(random)) * 10.0f, y + float(span(random)) * 5.0f};
      boxes.push_back(box);
      store.AddPathToGroup(SolidBox(box.minX, box.minY, box.maxX, box.maxY));
    }
    ASSERT_EQ(MemberBoxes(store), ReferenceGrouping(boxes)) << "round " << round;
  }
  // A shaded table drawn cell by cell, row after row, with a few cells
  // missing: rows merge into one another and leave many removed members.
  std::vector<CGRDXBox> boxes;
  CGRDXLineStore store;
  for (int row = 0; row < 60; ++row) {
    for (int column = 0; column < 60; ++column) {
      // The skipped cells break up rows at shifting places; row 0 lacks columns 0 and 53, row 1
      // column 33. Pieces of neighbouring rows then differ in x range and cannot all unite into
      // one box.
      if ((row * 7 + column * 3) % 53 == 0) continue;
      const CGRDXBox box{float(column) * 12.0f, float(row) * 6.0f, float(column + 1) * 12.0f, float(row + 1) * 6.0f};
      boxes.push_back(box);
      store.AddPathToGroup(SolidBox(box.minX, box.minY, box.maxX, box.maxY));
    }
  }
  EXPECT_EQ(MemberBoxes(store), ReferenceGrouping(boxes));
}

// Grouping and extraction run first so that Clear has groups, rulings and filled rectangles to
// drop.
TEST(RulingStore, ClearEmptiesThePageLists) {
  CGRDXLineStore store;
  store.AddPathToGroup(SolidBox(0, 0, 100, 20));
  store.ExtractGroupedLines();
  store.runStarts.push_back(1);
  store.Clear();
  EXPECT_TRUE(store.horizontalLines.empty());
  EXPECT_TRUE(store.verticalLines.empty());
  EXPECT_TRUE(store.filledRects.empty());
  EXPECT_TRUE(store.pathGroups.empty());
  EXPECT_TRUE(store.exportList.empty());
}

// The group position is a running average of the old position and each new line, not the mean of
// all lines. 100 and 102 give 101, then 105 gives (101 + 105) / 2 = 103, where the plain mean
// would be about 102.3. The result therefore depends on the order of adding.
TEST(RulingLineGroup, PositionFollowsItsLines) {
  const CGRDXLineGroupPtr group = CGRDXLineGroup::Create();
  EXPECT_EQ(group->GetKind(), 3);
  group->AddLine(rulings::Horz(0, 100, 50, 100));
  EXPECT_FLOAT_EQ(Val(group->GetPosition()), 100);
  group->AddLine(rulings::Horz(60, 102, 90, 102));
  EXPECT_FLOAT_EQ(Val(group->GetPosition()), 101);
  group->AddLine(rulings::Horz(95, 105, 99, 105));
  EXPECT_FLOAT_EQ(Val(group->GetPosition()), 103);
  // Until this call the lines keep their own positions; it writes 103 into each one, end points
  // included.
  group->SetAllPositions();
  for (const auto& l : group->lines) {
    EXPECT_FLOAT_EQ(Val(l->GetPosition()), 103);
    EXPECT_FLOAT_EQ(l->Y1(), 103);
  }
  group->index = 6;
  EXPECT_EQ(group->GetIndex(), 6);
}

TEST(RulingLineGroup, CoveringRuleChainsRunsAcrossSmallGaps) {
  struct Case {
    float secondStart;
    int answer;
  };
  // The query range is 200 wide. The first line covers 80 of it, 40 %, and the second at most 118,
  // 59 %, so neither passes the 60 % rule alone and an answer needs the chain. A gap of 2.98 still
  // chains and 2.99 does not. The index returned is the second line's.
  for (const Case& c : {Case{182, 2}, Case{190, 0}, Case{182.98f, 2}, Case{182.99f, 0}}) {
    const CGRDXLineGroupPtr group = CGRDXLineGroup::Create();
    const auto first = rulings::Horz(90, 50, 180, 50);
    const auto second = rulings::Horz(c.secondStart, 50, 310, 50);
    first->index = 1;
    second->index = 2;
    group->AddLine(first);
    group->AddLine(second);
    EXPECT_EQ(group->FindCoveringRule(100, 300), c.answer) << c.secondStart;
  }
  // A single line covering more than 60 %.
  const CGRDXLineGroupPtr one = CGRDXLineGroup::Create();
  const auto line = rulings::Horz(0, 10, 130, 10);
  line->index = 7;
  one->AddLine(line);
  // The line covers 130 of 200, or 65 %, and answers with its index. Over 300 the same line covers
  // about 43 %, and 0 means no rule was found.
  EXPECT_EQ(one->FindCoveringRule(0, 200), 7);
  EXPECT_EQ(one->FindCoveringRule(0, 300), 0);

  const CGRDXLineGroupPtr mixed = CGRDXLineGroup::Create();
  // The vertical line goes straight into the list, bypassing AddLine, so the error checked below
  // comes from the query itself.
  mixed->lines.push_back(rulings::Vert(10, 0, 10, 100));
  EXPECT_EQ(rulings::ErrCode([&] { (void)mixed->FindCoveringRule(0, 10); }), 5);
}

}  // namespace
