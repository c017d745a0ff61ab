// The two sides of a narrow gap between cells as one column boundary.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "5_compose/GapRulings.h"
#include "compose_test_util.h"

namespace {

using composetest::TextRun;
using composetest::Vertical;

struct GapCase {
  const char* name;
  std::vector<CGRDXLinePtr> rulings;
  CTextRunList runs;
  std::vector<float> positions;  // expected, in list order
};

std::vector<float> PositionsOf(const CRulingList& list) {
  std::vector<float> out;
  for (const CGRDXLinePtr& line : list) out.push_back(line->GetPosition().Value());
  return out;
}

// The page's blocks as the composer holds them before their lines are
// built: every run still in its block.
CTextBlockList BlockOf(const CTextRunList& runs) {
  CGRDXTextCollector collector;
  for (const CTextRunPtr& run : runs) collector.AddRun(run);
  collector.FlushRuns();
  std::vector<CTextBlockList> separate;
  return collector.BuildTextBlocks(false, separate);
}

TEST(GapRulings, SidesOfAnEmptyNarrowGapBecomeOneBoundary) {
  // A header cell's padding box (214.2, 225.0) and border (220.32) over two
  // rows, the border running on down the table.
  const std::vector<GapCase> cases = {
      {"padded boundary",
       {Vertical(214.2f, 200, 220), Vertical(220.32f, 200, 320), Vertical(225.0f, 200, 220)},
       {TextRun("Name", 100, 212), TextRun("Never", 228, 212)},
       {220.32f}},
      {"text in the gap keeps a narrow column; the next cell's padding joins its border",
       {Vertical(214.2f, 200, 220), Vertical(220.32f, 200, 320), Vertical(225.0f, 200, 220)},
       {TextRun("Name", 100, 212), TextRun("7", 216, 212, 6.0f), TextRun("Never", 228, 212)},
       {214.2f, 220.32f}},
      {"text in a lower row of a narrow column",
       {Vertical(300.0f, 200, 320), Vertical(308.0f, 200, 320)},
       {TextRun("a", 302, 300, 6.0f)},
       {300.0f, 308.0f}},
      {"wider than a padded gap",
       {Vertical(100.0f, 200, 320), Vertical(115.0f, 200, 320)},
       {},
       {100.0f, 115.0f}},
      {"rulings of different rows",
       {Vertical(100.0f, 200, 250), Vertical(104.0f, 260, 320)},
       {},
       {100.0f, 104.0f}},
      {"a label's box beside a bar crossing the label: moving either side would cut it",
       {Vertical(301.0f, 315, 327), Vertical(305.0f, 325, 361)},
       {TextRun("1950s", 302, 325, 6.0f)},
       {301.0f, 305.0f}},
      {"prose above the rows the rulings share",
       {Vertical(100.0f, 200, 320), Vertical(104.0f, 210, 320)},
       {TextRun("a paragraph running across", 40, 195)},
       {100.0f}},
  };
  for (const GapCase& c : cases) {
    CRulingList list = c.rulings;
    for (size_t i = 0; i < list.size(); ++i) list[i]->index = static_cast<int>(i) + 1;
    const CTextBlockList blocks = BlockOf(c.runs);
    (void)JoinGapRulings(list, {&blocks});
    EXPECT_EQ(PositionsOf(list), c.positions) << c.name;
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->index, static_cast<int>(i) + 1) << c.name;
  }
}

TEST(GapRulings, AJoinedSideLendsItsRowsToTheBoundary) {
  // The padding side reaches above the border: the border takes its rows,
  // and a piece of it apart from the border stays as a piece at its x.
  CRulingList list = {Vertical(60.0f, 190, 250), Vertical(64.0f, 180, 200), Vertical(64.0f, 300, 320)};
  EXPECT_EQ(JoinGapRulings(list, {}), 1);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FLOAT_EQ(list[0]->GetPosition().Value(), 60.0f);
  EXPECT_FLOAT_EQ(list[0]->GetStart().Value(), 180.0f);
  EXPECT_FLOAT_EQ(list[0]->GetEnd().Value(), 250.0f);
  EXPECT_FLOAT_EQ(list[1]->GetPosition().Value(), 60.0f);
  EXPECT_FLOAT_EQ(list[1]->GetStart().Value(), 300.0f);
}

}  // namespace
