#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "3_analysis/CGRDXTextCollector.h"
#include "text_test_util.h"

namespace {

using namespace texttest;

// A one-character run drawn at (x, y) as the page reader sees it: x start,
// y baseline, width w.
CTextRunPtr Glyph(const std::u16string& text, float x, float y, float w) {
  return MakeRun(text, x, y, 12, w / static_cast<float>(text.size()));
}

TEST(TextCollector, FourStackedCharactersAreVertical) {
  CGRDXTextCollector collector;
  CTextRunList runs;
  for (int i = 0; i < 4; ++i) runs.push_back(Glyph(u"a", 100 + 0.3f * i, 100 + 12.0f * i, 12));
  for (const auto& r : runs) collector.AddRun(r);
  for (const auto& r : runs) EXPECT_TRUE(r->IsVertical());
  ASSERT_EQ(collector.Groups().size(), 1u);  // the first went to a group
  EXPECT_EQ(collector.Groups()[0]->GetKind(), 1);
  EXPECT_EQ(collector.PendingRuns().size(), 3u);
  collector.FlushRuns();
  EXPECT_EQ(collector.Groups()[0]->Runs().size(), 4u);

  CGRDXTextCollector wide;
  CTextRunList two;
  two.push_back(Glyph(u"ab", 100, 100, 12));
  for (int i = 1; i < 4; ++i) two.push_back(Glyph(u"a", 100, 100 + 12.0f * i, 12));
  for (const auto& r : two) wide.AddRun(r);
  for (const auto& r : two) EXPECT_FALSE(r->IsVertical());
}

TEST(TextCollector, FlushGivesSingleCharactersTheQueueDirection) {
  CGRDXTextCollector collector;
  CTextRunPtr v = MakeRun(u"xy", 0, 0, 12, 6, true);
  CTextRunPtr h = Glyph(u"a", 50, 50, 12);
  collector.AddRun(v);
  collector.AddRun(h);
  collector.FlushRuns();
  EXPECT_TRUE(h->IsVertical());
  EXPECT_TRUE(collector.PendingRuns().empty());
  ASSERT_EQ(collector.Groups().size(), 1u);

  CGRDXTextCollector ignoring;
  ignoring.AddRun(CTextRunPtr(new CGRDXTextRun()));  // no text
  EXPECT_TRUE(ignoring.PendingRuns().empty());
}

// An ordinal's suffix set raised and smaller after its digit stays with the
// digit ("3rd", "3rd–5th"); a suffix on the baseline, one apart from the
// digit, one after a word, or a word raised as a note keeps its own run.
TEST(TextCollector, RaisedOrdinalSuffixJoinsItsDigit) {
  struct Case {
    std::vector<std::u16string> texts;
    std::vector<float> starts;
    std::vector<float> baselines;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {{u"end of 3", u"rd", u" grade"}, {0, 48, 56}, {100, 96, 100}, {"end of 3rd", " grade"}},
      {{u"3", u"rd", u"\u20135", u"th"}, {0, 6, 14, 26}, {100, 96, 100, 96}, {"3rd", "?5th"}},
      {{u"3 ", u"rd"}, {0, 6}, {100, 96}, {"3rd"}},      // a space kept after the digit
      {{u"3", u"r", u"d"}, {0, 6, 10}, {100, 96, 96}, {"3rd"}},  // a run a character
      {{u"3", u"rd"}, {0, 6}, {100, 100}, {"3", "rd"}},   // on the baseline
      {{u"3", u"rd"}, {0, 12}, {100, 96}, {"3", "rd"}},   // apart
      {{u"and", u"rd"}, {0, 18}, {100, 96}, {"and", "rd"}},  // no digit
      {{u"12", u"ab"}, {0, 12}, {100, 96}, {"12", "ab"}},    // no ordinal suffix
  };
  for (const Case& c : cases) {
    CGRDXTextCollector collector;
    for (size_t k = 0; k < c.texts.size(); ++k) {
      const bool suffix = c.baselines[k] < 100;
      collector.AddRun(MakeRun(c.texts[k], c.starts[k], c.baselines[k], suffix ? 7 : 10, suffix ? 4 : 6));
    }
    collector.FlushRuns();
    std::vector<std::string> texts;
    for (const auto& group : collector.Groups())
      for (const auto& run : group->Runs()) texts.push_back(Narrow(run->Text()));
    EXPECT_EQ(texts, c.runs) << Narrow(c.texts[0]);
  }
  // The joined run keeps its characters' places: a later join reads where
  // its last character stands ("15th" then "Octob" "er" in one cell).
  for (const char16_t* digits : {u"15", u"15 "}) {
    CGRDXTextCollector collector;
    collector.AddRun(MakeRun(digits, 0, 100, 10, 6));
    collector.AddRun(MakeRun(u"th", 12, 96, 7, 4));
    collector.FlushRuns();
    ASSERT_FALSE(collector.Groups().empty());
    EXPECT_EQ(EndsOf(*collector.Groups().front()->Runs().front()), (std::vector<float>{6, 12, 16, 20}))
        << Narrow(digits);
  }
}

// The queue as first written, a vector whose front is erased: the groups
// (kind and runs) and every run's direction it gives.
struct QueueResult {
  std::vector<std::pair<int, std::vector<std::u16string>>> groups;
  std::vector<int> vertical;
};

QueueResult VectorQueue(const CTextRunList& runs) {
  QueueResult out;
  auto field = [](const CGRDXTextRun& r) { return r.Style().get() ? r.Style()->vertical : 0; };
  auto toGroup = [&](const CTextRunPtr& r) {
    const int kind = field(*r) == 1 ? 1 : 0;
    if (out.groups.empty() || out.groups.back().first != kind) out.groups.push_back({kind, {}});
    out.groups.back().second.push_back(r->Text());
  };
  CTextRunList pending;
  int direction = 0;
  for (const CTextRunPtr& run : runs) {
    if (run->Text().empty()) continue;
    pending.push_back(run);
    if (pending.size() == 1) {
      direction = field(*run);
      continue;
    }
    if (pending.size() < 4) continue;
    bool stacked = true;
    for (size_t i = 1; i < 4 && stacked; ++i) {
      const CGRDXTextRun& a = *pending[i - 1];
      const CGRDXTextRun& b = *pending[i];
      stacked = a.Text().size() == 1 && FLt(std::fabs(a.X() - b.X()) - 1.0f, 0.0f) &&
                FLt(std::fabs(std::fabs(a.Y() - b.Y()) - a.GetWidth()) - 1.0f, 0.0f);
    }
    if (stacked) {
      for (const CTextRunPtr& r : pending) r->Style()->vertical = 1;
    }
    const CTextRunPtr first = pending.front();
    pending.erase(pending.begin());
    direction = field(*first);
    toGroup(first);
  }
  for (const CTextRunPtr& r : pending)
    if (r->Text().size() == 1) r->Style()->vertical = direction;
  for (const CTextRunPtr& r : pending) toGroup(r);
  for (const CTextRunPtr& r : runs) out.vertical.push_back(field(*r));
  return out;
}

// Runs of one seed: stacked single characters, words, runs without text
// and runs already vertical, in random order.
CTextRunList RandomQueueRuns(unsigned seed) {
  std::mt19937 random(seed);
  auto count = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  CTextRunList runs;
  float x = 100, y = 100;
  for (int k = count(0, 14); k > 0; --k) {
    const int pick = count(0, 9);
    if (pick < 5) {
      y += 12.0f + static_cast<float>(count(0, 2)) * 0.6f;  // often stacked under the last
      runs.push_back(Glyph(u"a", x + static_cast<float>(count(-1, 1)) * 0.7f, y, 12));
    } else if (pick < 7) {
      runs.push_back(Glyph(u"word", static_cast<float>(count(0, 300)), static_cast<float>(count(0, 300)), 24));
    } else if (pick < 8) {
      runs.push_back(MakeRun(u"", 0, 0, 12, 6));
    } else {
      runs.push_back(MakeRun(count(0, 1) == 0 ? u"v" : u"vw", x, y, 12, 6, true));
    }
  }
  return runs;
}

TEST(TextCollector, RingQueueGroupsAsTheErasedVectorDid) {
  int verticals = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    const CTextRunList mine = RandomQueueRuns(seed);
    const QueueResult expected = VectorQueue(RandomQueueRuns(seed));
    CGRDXTextCollector collector;
    for (const CTextRunPtr& r : mine) collector.AddRun(r);
    EXPECT_LE(collector.PendingRuns().size(), 3u);
    collector.FlushRuns();
    EXPECT_TRUE(collector.PendingRuns().empty());
    QueueResult got;
    for (const auto& group : collector.Groups()) {
      got.groups.push_back({group->GetKind(), {}});
      for (const CTextRunPtr& r : group->Runs()) got.groups.back().second.push_back(r->Text());
    }
    for (const CTextRunPtr& r : mine) got.vertical.push_back(r->Style()->vertical);
    EXPECT_EQ(got.groups, expected.groups) << "seed " << seed;
    EXPECT_EQ(got.vertical, expected.vertical) << "seed " << seed;
    for (int v : got.vertical) verticals += v;
  }
  EXPECT_GT(verticals, 1000);
}

TEST(TextCollector, DirectionChangesStartGroups) {
  CGRDXTextCollector collector;
  collector.AddRun(MakeRun(u"ab", 0, 100, 12, 6));
  collector.AddRun(MakeRun(u"cd", 300, 50, 12, 6, true));
  collector.AddRun(MakeRun(u"ef", 0, 200, 12, 6));
  collector.FlushRuns();
  ASSERT_EQ(collector.Groups().size(), 3u);
  EXPECT_EQ(collector.Groups()[0]->GetKind(), 0);
  EXPECT_EQ(collector.Groups()[1]->GetKind(), 1);
  EXPECT_EQ(collector.Groups()[2]->GetKind(), 0);

  std::vector<CTextBlockList> separate;
  CTextBlockList blocks = collector.BuildTextBlocks(false, separate);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_TRUE(separate.empty());
  EXPECT_TRUE(blocks[0]->Runs()[0]->IsVertical());  // vertical blocks first
  EXPECT_EQ(blocks[0]->Number(), 1);
  EXPECT_EQ(blocks[1]->Number(), 2);
  EXPECT_FLOAT_EQ(blocks[1]->GetY(), 100.0f);
  EXPECT_FLOAT_EQ(blocks[2]->GetY(), 200.0f);

  collector.Clear();
  EXPECT_TRUE(collector.Groups().empty());
}

// A page's runs stay in memory only as long as something still needs them:
// once a block's lines are built, a run joined into another run of a line
// and a run drawn twice over are held by nobody, while the lines' text and
// the block's first run (its direction) stay.
TEST(TextCollector, RunsGoOnceTheLinesAreBuilt) {
  CGRDXTextCollector collector;
  const CTextRunPtr first = MakeRun(u"ab", 0, 100, 12, 6);
  const CTextRunPtr joined = MakeRun(u"cd", 12, 100, 12, 6);
  const CTextRunPtr again = MakeRun(u"cd", 12, 100, 12, 6);
  const CTextRunPtr apart = MakeRun(u"xyz", 300, 100, 12, 6);
  for (const CTextRunPtr& r : {first, joined, again, apart}) collector.AddRun(r);
  collector.FlushRuns();
  std::vector<CTextBlockList> separate;
  CTextBlockList blocks = collector.BuildTextBlocks(false, separate);
  EXPECT_TRUE(collector.Groups().empty());
  EXPECT_EQ(again.use_count(), 1);  // absorbed by the run it repeats
  ASSERT_EQ(blocks.size(), 1u);
  blocks[0]->BuildLines({}, false);

  std::vector<std::u16string> texts;
  for (const CTextLinePtr& line : blocks[0]->Lines()) texts.push_back(line->GetText());
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"abcd", u"xyz"}));
  EXPECT_EQ(joined.use_count(), 1);
  EXPECT_EQ(apart.use_count(), 1);  // the line holds a copy without edge spaces
  ASSERT_EQ(blocks[0]->Runs().size(), 1u);
  EXPECT_EQ(blocks[0]->Runs()[0].get(), first.get());
}

TEST(TextCollector, TextDrawnTwiceBecomesOneBoldRun) {
  CGRDXTextCollector collector;
  collector.AddRun(MakeRun(u"Total", 10, 100, 12, 6));
  collector.AddRun(MakeRun(u"Total", 10, 100, 12, 6));
  collector.FlushRuns();
  std::vector<CTextBlockList> separate;
  CTextBlockList blocks = collector.BuildTextBlocks(false, separate);
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0]->Runs().size(), 1u);
  EXPECT_EQ(Narrow(blocks[0]->Runs()[0]->Text()), "Total");
  EXPECT_EQ(blocks[0]->Runs()[0]->Style()->styleBits & CGRDXTextStyle::kBold, CGRDXTextStyle::kBold);
}

TEST(TextCollector, DifferentStyleDuplicateIsDropped) {
  CGRDXHorzTextGroup group;
  group.AddRun(MakeRun(u"ab", 10, 100, 12, 6));
  group.AddRun(MakeRun(u"ab", 10.5f, 100, 20, 6));
  group.BuildLines();
  CTextBlockList blocks = group.BuildBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0]->Runs().size(), 1u);
  EXPECT_FLOAT_EQ(blocks[0]->Runs()[0]->GetFontSize(), 12.0f);
}

TEST(TextCollector, BlockBaselineThreshold) {
  CTextStartMap starts;
  CGRDXTextBlock block;
  block.TakeRun(MakeRun(u"abc", 0, 100, 12, 6), starts);
  EXPECT_TRUE(block.AcceptsRun(*MakeRun(u"d", 50, 104.7f, 12, 6), starts));
  EXPECT_FALSE(block.AcceptsRun(*MakeRun(u"d", 50, 104.9f, 12, 6), starts));

  // Larger text beside a block of small single digits joins it within
  // the larger size; beside other text it does not.
  CTextStartMap digits;
  CGRDXTextBlock marks;
  marks.TakeRun(MakeRun(u"1", 0, 100, 6, 4), digits);
  EXPECT_TRUE(marks.AcceptsRun(*MakeRun(u"Text", 10, 106, 9, 4), digits));
  CTextStartMap letters;
  CGRDXTextBlock word;
  word.TakeRun(MakeRun(u"a", 0, 100, 6, 4), letters);
  EXPECT_FALSE(word.AcceptsRun(*MakeRun(u"Text", 10, 106, 9, 4), letters));
}

TEST(TextCollector, BlockAveragesBaselineAndOrdersByStart) {
  CGRDXHorzTextGroup group;
  group.AddRun(MakeRun(u"b", 50, 100, 12, 6));
  group.AddRun(MakeRun(u"a", 10, 102, 12, 6));
  group.AddRun(MakeRun(u"z", 10, 300, 12, 6));
  group.BuildLines();
  CTextBlockList blocks = group.BuildBlocks();
  ASSERT_EQ(blocks.size(), 2u);
  ASSERT_EQ(blocks[0]->Runs().size(), 2u);
  EXPECT_EQ(Narrow(blocks[0]->Runs()[0]->Text()), "a");
  EXPECT_FLOAT_EQ(blocks[0]->GetY(), 101.0f);
  EXPECT_FLOAT_EQ(blocks[0]->Runs()[1]->GetBaseline(), 101.0f);
  EXPECT_FLOAT_EQ(blocks[0]->LargestSize(), 12.0f);
}

TEST(TextCollector, VerticalRunsMoveGlyphEndsToY) {
  CGRDXVertTextGroup group;
  CTextRunPtr v(new CGRDXTextRun());
  v->SetStyle(Style(10, true));
  v->SetPosition(300, 50);
  v->SetText(u"ab");
  v->SetGlyphEnds({310, 320});  // measured from x as a loaded run has them
  v->SetWidth(20);
  group.AddRun(v);
  CTextBlockList blocks = group.BuildBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(EndsOf(*v), (std::vector<float>{60, 70}));
  EXPECT_THROW(group.BuildLines(), CErrException);
}

TEST(TextCollector, TextBoxOptionSeparatesVerticalBlocks) {
  CGRDXTextCollector collector;
  collector.AddRun(MakeRun(u"ab", 0, 300, 12, 12, true));
  collector.AddRun(MakeRun(u"cd", 0, 200, 12, 12, true));
  collector.FlushRuns();
  std::vector<CTextBlockList> separate;
  CTextBlockList blocks = collector.BuildTextBlocks(true, separate);
  EXPECT_TRUE(blocks.empty());
  ASSERT_EQ(separate.size(), 2u);
  ASSERT_EQ(separate[0].size(), 1u);
  EXPECT_EQ(separate[0][0]->Number(), 1);
  EXPECT_EQ(separate[1][0]->Number(), 2);
}

TEST(TextRunKeyOrder, BandThenStart) {
  const CTextRunKey a(100, 10, 20, 10);
  EXPECT_TRUE(a < CTextRunKey(103, 10, 20, 10));   // other band (t = 2)
  EXPECT_FALSE(CTextRunKey(103, 10, 20, 10) < a);
  EXPECT_FALSE(a < CTextRunKey(101.5f, 11, 21, 10));  // equivalent
  EXPECT_FALSE(CTextRunKey(101.5f, 11, 21, 10) < a);
  EXPECT_TRUE(a < CTextRunKey(100, 25, 30, 10));    // ends before the other starts
  EXPECT_TRUE(a < CTextRunKey(100, 15, 30, 10));
  EXPECT_FALSE(CTextRunKey(100, 15, 30, 10) < a);
}

// The order as first written, with the tolerance divided out on every
// call: the key's kept fifth and its shortcut for keys far apart must give
// the same answer for every pair.
TEST(TextRunKeyOrder, OrdersAsTheToleranceAsWritten) {
  const auto reference = [](const CTextRunKey& a, const CTextRunKey& b) {
    const float t = FMin(a.size, b.size) / 5.0f;
    if (FLt(a.baseline, b.baseline - t)) return true;
    if (!FLe(std::fabs(a.baseline - b.baseline), t)) return false;
    if (FLt(a.end, b.start)) return true;
    if (FLt(a.start, b.start - t)) return true;
    if (!FLe(std::fabs(a.start - b.start), t)) return false;
    return FLt(a.end, b.end - t);
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::mt19937 random(20261215);
  std::uniform_real_distribution<float> coordinate(0.0f, 40.0f);
  std::uniform_real_distribution<float> size(0.0f, 14.0f);
  std::uniform_real_distribution<float> nudge(-0.012f, 0.012f);
  std::vector<CTextRunKey> keys = {CTextRunKey(), CTextRunKey(nan, 1, 2, 10), CTextRunKey(1, 1, 2, nan)};
  for (int i = 0; i < 400; ++i) {
    const float z = size(random);
    keys.emplace_back(coordinate(random), coordinate(random), coordinate(random), z);
    // Sizes and positions within the tolerance of an earlier key.
    const CTextRunKey& near = keys[random() % keys.size()];
    keys.emplace_back(near.baseline + nudge(random), near.start + nudge(random), near.end + nudge(random),
                      near.size + nudge(random));
  }
  // Pairs about a fifth plus a quarter apart, on one baseline or not, near
  // the largest coordinates and sizes, and with negative sizes or widths.
  std::uniform_real_distribution<float> edge(-0.3f, 0.3f);
  for (const float at : {0.0f, 65530.0f, -65536.0f, 65536.5f, 3.0e7f}) {
    for (int i = 0; i < 40; ++i) {
      const float z = i % 10 == 0 ? -size(random) : size(random);
      const CTextRunKey a(at, at + coordinate(random), at + 50.0f, z);
      const float reach = std::fabs(z) / 5.0f + 0.25f + edge(random);
      keys.push_back(a);
      keys.emplace_back(a.baseline + reach, a.start, a.end, z + nudge(random));
      keys.emplace_back(a.baseline - reach, a.start + nudge(random), a.end, z);
      keys.emplace_back(a.baseline, a.start + reach, i % 7 == 0 ? a.start - 1.0f : a.end + reach, z + nudge(random));
      keys.emplace_back(a.baseline, a.start - reach, a.start - reach - (i % 5 == 0 ? 1.0f : 0.0f), z);
    }
  }
  for (const CTextRunKey& a : keys)
    for (const CTextRunKey& b : keys) ASSERT_EQ(a < b, reference(a, b));
}

TEST(TextTolerance, OrEqualIsBelowOrAboveOrWithinTheTolerance) {
  // The definitions the run keys were written with: a < b or a == b, and
  // a > b or a == b, within 0.01, over edges, NaN, infinities and seeded
  // random pairs near each other.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<std::pair<float, float>> pairs = {
      {0, 0.01f},  {0.01f, 0},   {0, -0.01f}, {1, 1.01f},   {1.01f, 1},  {1, 0.99f},     {nan, 1},
      {1, nan},    {nan, nan},   {inf, inf},  {-inf, inf},  {inf, 1},    {1e30f, -1e30f}, {1e-40f, 0},
      {-0.0f, 0},  {100, 100.01f}, {100.01f, 100}, {3.4e38f, -3.4e38f},
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<float> base(-300, 300), step(-0.03f, 0.03f);
  for (int i = 0; i < 20000; ++i) {
    const float a = base(random);
    pairs.emplace_back(a, a + step(random));
    pairs.emplace_back(a, std::nextafter(a + (i % 2 == 0 ? 0.01f : -0.01f), 0.0f));
  }
  for (const auto& [a, b] : pairs) {
    EXPECT_EQ(FLe(a, b), FLt(a, b) || FEq(a, b)) << a << " " << b;
    EXPECT_EQ(FGe(a, b), FGt(a, b) || FEq(a, b)) << a << " " << b;
  }
}

}  // namespace
