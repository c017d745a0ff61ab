// The composer's ruling steps, line groups and element map.

#include <gtest/gtest.h>

#include "compose_test_util.h"

namespace {

using namespace composetest;

// The values come out in the list's own order, so a comparison with an expected vector checks the
// order of the rulings as well as their places.
std::vector<float> Positions(const CRulingList& list) {
  std::vector<float> out;
  for (const auto& l : list) out.push_back(Val(l->GetPosition()));
  return out;
}

// The strokes differ by 0.015 in position and end and by 0.01 in start, and that still counts as
// one ruling. The later stroke decides the colour: blue replaces red. The index of 1 shows that
// the merged list is numbered from 1, not from 0.
TEST(ComposeRulings, EqualStrokesBecomeOneWithTheSecondsColour) {
  CGRDXGridComposer composer;
  composer.MergeRulingList({Horizontal(100, 0, 200, false, Rgb(1, 0, 0)),
                            Horizontal(100.015f, 0.01f, 200.015f, false, Rgb(0, 0, 1))});
  ASSERT_EQ(composer.horizontalRulings.size(), 1u);
  EXPECT_FLOAT_EQ(composer.horizontalRulings[0]->color.blue, 1.0f);
  EXPECT_FLOAT_EQ(composer.horizontalRulings[0]->color.red, 0.0f);
  EXPECT_EQ(composer.horizontalRulings[0]->index, 1);
}

TEST(ComposeRulings, SnappingFollowsTheRunningGroupPosition) {
  const auto snap = [](std::vector<float> ys) {
    CGRDXCompose::ToleranceMap map;
    std::vector<CGRDXLinePtr> lines;
    for (float y : ys) {
      // The vector and the map hold the same line objects, so the moved positions can be read back
      // in input order whatever snapping does to the map's keys.
      lines.push_back(Horizontal(y, 0, 100));
      map[CToleranceKey(y, 0, 100, 0.01f, 0.01f, 0.01f, 0)] = lines.back();
    }
    CGRDXCompose::SnapPositions(map);
    std::vector<float> out;
    for (const auto& l : lines) out.push_back(Val(l->GetPosition()));
    return out;
  };
  EXPECT_EQ(snap({100.0f, 101.5f}), (std::vector<float>{100.75f, 100.75f}));
  EXPECT_EQ(snap({100.0f, 101.5f, 102.5f, 104.0f}), (std::vector<float>{101.625f, 101.625f, 101.625f, 104.0f}));
}

// The group runs from 100 and 101 to 100.5, then with 101.5 to 101. Lines a and c both span 0 to
// 100, so once their positions agree nothing in their keys tells them apart. Line b spans 200 to
// 300 and keeps an entry of its own.
TEST(ComposeRulings, SnappedLinesAreKeyedAgainAndTheLaterOfEqualKeysStays) {
  const CGRDXLinePtr a = Horizontal(100, 0, 100);
  const CGRDXLinePtr b = Horizontal(101, 200, 300);
  const CGRDXLinePtr c = Horizontal(101.5f, 0, 100);
  CGRDXCompose::ToleranceMap map;
  for (const CGRDXLinePtr& line : {a, b, c}) {
    map[CToleranceKey(Val(line->GetPosition()), Val(line->GetStart()), Val(line->GetEnd()), 0.01f, 0.01f, 0.01f,
                      0)] = line;
  }
  CGRDXCompose::SnapPositions(map);
  // All three snap to 101; a and c then share a key, which c keeps.
  ASSERT_EQ(map.size(), 2u);
  // With equal positions the start decides the order in the map, so c, which starts at 0, comes
  // before b, which starts at 200. The key's x holds the snapped position and its y the start.
  auto it = map.begin();
  EXPECT_EQ(it->second.get(), c.get());
  EXPECT_FLOAT_EQ(it->first.x, 101.0f);
  ++it;
  EXPECT_EQ(it->second.get(), b.get());
  EXPECT_FLOAT_EQ(it->first.x, 101.0f);
  EXPECT_FLOAT_EQ(it->first.y, 200.0f);
}

// The stroke at 20 to 80 cuts its own span out of the fill edge at the same y. A fill from 0 to
// 100 leaves 0 to 20 and 80 to 100 as rulings of their own. A fill from 18 to 82 leaves only two
// pieces of 2 points, which are dropped, and one from 0 to 82 keeps its left piece alone.
TEST(ComposeRulings, FillEdgesKeepWhatNoStrokeCovers) {
  struct Case {
    float fillStart, fillEnd;
    std::vector<std::pair<float, float>> expected;  // the stroke 20..80 included
  };
  for (const Case& c : {Case{0, 100, {{0, 20}, {20, 80}, {80, 100}}}, Case{18, 82, {{20, 80}}},
                        Case{0, 82, {{0, 20}, {20, 80}}}}) {
    CGRDXGridComposer composer;
    composer.MergeRulingList({Horizontal(50, c.fillStart, c.fillEnd, true), Horizontal(50, 20, 80)});
    std::vector<std::pair<float, float>> got;
    for (const auto& l : composer.horizontalRulings) got.emplace_back(Val(l->GetStart()), Val(l->GetEnd()));
    EXPECT_EQ(got, c.expected) << c.fillStart << ".." << c.fillEnd;
    // The pieces are numbered along with the stroke in list order from 1, so splitting an edge
    // leaves no gap and no repeated index.
    for (size_t i = 0; i < composer.horizontalRulings.size(); ++i) {
      EXPECT_EQ(composer.horizontalRulings[i]->index, static_cast<int>(i) + 1);
    }
  }
}

// The limit lies at 3 points: 2.98 is dropped and 3.0 stays. The second call brings only a
// vertical line, and the horizontal ruling of the first call is still there afterwards.
TEST(ComposeRulings, ShortStrokesNeverReachTheRulings) {
  CGRDXGridComposer composer;
  composer.MergeRulingList({Horizontal(10, 0, 2.98f), Horizontal(30, 0, 3.0f)});
  composer.MergeRulingList({Vertical(5, 100, 102.9f)});
  EXPECT_EQ(Positions(composer.horizontalRulings), (std::vector<float>{30.0f}));
  EXPECT_TRUE(composer.verticalRulings.empty());
}

TEST(ComposeRulings, SlantedLineNearAnEarlierOneIsDropped) {
  CGRDXGridComposer composer;
  const auto slant = [](float x1, float y1, float x2, float y2) {
    return CGRDXRulingPtr(new CGRDXSlantLine(CPathPoint{x1, y1}, CPathPoint{x2, y2}, 1, 1.0f, ColorValueTD{}));
  };
  // The second line is within 2.5 points of the first in all four coordinates and goes. The third
  // shares three coordinates with the first but ends 4 points lower, which is enough to keep it.
  composer.StoreSlantedRulings({slant(10, 10, 60, 40), slant(12, 11, 62.5f, 41), slant(10, 10, 60, 44)});
  EXPECT_EQ(composer.slantedRulings.size(), 2u);
}

// A block at 200 is keyed at 199.7, ahead of the rule at 200. At 200.3 the same step of 0.3 would
// land on the rule's own 200; there the rule is expected at 199.9, so both entries stay in the map
// and the rule comes first.
TEST(ComposeRulings, ElementMapPutsABlockJustBeforeARuleAtItsY) {
  for (float y : {200.0f, 200.3f}) {
    CTextBlockList blocks = Blocks({TextRun("abc", 50, y)});
    ASSERT_EQ(blocks.size(), 1u);
    CLineGroupList groups{texttest::RuleGroup(200, 0, 300, 1)};
    CGRDXCompose::ElementMap map;
    CGRDXCompose::BuildElementMap(blocks, groups, map);
    ASSERT_EQ(map.size(), 2u);
    auto first = map.begin();
    auto second = std::next(first);
    if (y == 200.0f) {
      EXPECT_NEAR(first->first.y.Value(), 199.7f, 1e-4);
      EXPECT_EQ(first->second->GetKind(), GRDX_KIND_TEXTBLOCK);
      EXPECT_NEAR(second->first.y.Value(), 200.0f, 1e-4);
    } else {
      EXPECT_NEAR(first->first.y.Value(), 199.9f, 1e-4);
      EXPECT_EQ(first->second->GetKind(), GRDX_KIND_LINEGROUP);
      EXPECT_EQ(second->second->GetKind(), GRDX_KIND_TEXTBLOCK);
    }
  }
}

TEST(ComposeRulings, TheLastElementMarksNoRules) {
  // A rule above the block: the block is the map's last element.
  CGRDXGridComposer above;
  above.horizontalRulings = {Horizontal(100, 0, 300)};
  // The ruling is put in the list directly and not through MergeRulingList, so the test has to
  // number it, from 1 as the merge does.
  above.horizontalRulings[0]->index = 1;
  above.blocks = Blocks({TextRun("abc", 50, 200)});
  above.MarkBlockRules(above.blocks);
  ASSERT_EQ(above.elements.size(), 2u);
  ASSERT_FALSE(above.blocks[0]->Lines().empty());
  EXPECT_EQ(above.blocks[0]->Lines()[0]->RuleAbove(), 0);

  // A rule below it marks the block's lines.
  CGRDXGridComposer below;
  below.horizontalRulings = {Horizontal(210, 0, 300)};
  below.horizontalRulings[0]->index = 1;
  below.blocks = Blocks({TextRun("abc", 50, 200)});
  below.MarkBlockRules(below.blocks);
  EXPECT_NE(below.blocks[0]->Lines()[0]->RuleBelow(), 0);

  // A single element: nothing to mark.
  CGRDXGridComposer single;
  single.blocks = Blocks({TextRun("abc", 50, 200)});
  single.MarkBlockRules(single.blocks);
  EXPECT_EQ(single.elements.size(), 1u);
  EXPECT_EQ(single.blocks[0]->Lines()[0]->RuleBelow(), 0);
}

// Clear drops what belongs to one page, here the rulings, the header mode and the definition. The
// picture switch, the page width and the header spans outlive it, so code that reuses a composer
// for the next page can rely on those three.
TEST(ComposeRulings, ClearEmptiesThePageAndZeroesTheDefinition) {
  CGRDXGridComposer composer;
  composer.noPictures = 1;
  composer.pageWidth = 595.0f;
  composer.headerMode = 1;
  composer.headerSpans.push_back(CHeaderSpan{1, 2, 3, 4, 5});
  composer.MergeRulingList({Horizontal(100, 0, 200)});
  // The merge has written to the definition, so the zero after Clear is Clear's own work and not
  // just the initial value.
  EXPECT_EQ(composer.definition.valueA, 1);
  composer.Clear();
  EXPECT_TRUE(composer.horizontalRulings.empty());
  EXPECT_EQ(composer.headerMode, 0);
  EXPECT_EQ(composer.definition.valueA, 0);
  EXPECT_EQ(composer.definition.valueB, 0);
  EXPECT_EQ(composer.noPictures, 1);
  EXPECT_FLOAT_EQ(composer.pageWidth.Value(), 595.0f);
  EXPECT_EQ(composer.headerSpans.size(), 1u);
}

}  // namespace
