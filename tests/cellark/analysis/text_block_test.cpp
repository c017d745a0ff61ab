#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory_resource>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "3_analysis/CGRDXTextBlock.h"
#include "3_analysis/RowColumns.h"
#include "rulings_test_util.h"
#include "text_test_util.h"

namespace {

using namespace texttest;

// A block of the given runs as the collector packs it.
CTextBlockPtr Block(const CTextRunList& runs) {
  CTextBlockPtr block(new CGRDXTextBlock());
  CTextStartMap starts;
  for (const auto& r : runs) block->TakeRun(r, starts);
  block->FinishRuns(starts);
  return block;
}

std::vector<std::string> LineTexts(const CGRDXTextBlock& block) {
  std::vector<std::string> out;
  for (const auto& l : block.Lines()) out.push_back(Narrow(l->GetText()));
  return out;
}

// Each line's rulings on the left and on the right.
std::vector<std::pair<int, int>> LineRules(const CGRDXTextBlock& block) {
  std::vector<std::pair<int, int>> out;
  for (const auto& l : block.Lines()) out.emplace_back(l->LeftRule(), l->RightRule());
  return out;
}

TEST(TextStartMap, OrdersRunsAsTheTolerantMultimapDoes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<float>> sequences = {
      {1, 2, 3, 4},
      {5, 5.005f, 4.999f, 6},       // within the tolerance: arrival order
      {10, 20, 15, 30, 5, 15.001f},  // goes back: the multimap decides
      {nan, 3, 1, nan, 2},
      {-inf, 0, inf, 7, inf},
      {},
  };
  for (const auto& starts : sequences) {
    std::multimap<float, CTextRunPtr, FuzzyKeyLess> expected;
    CTextStartMap map;
    for (float s : starts) {
      CTextRunPtr run = MakeRun(u"x", 0, 100, 10, 6);
      expected.emplace(s, run);
      map.Add(s, run);
    }
    std::vector<const CGRDXTextRun*> want, got;
    for (const auto& entry : expected) want.push_back(entry.second.get());
    map.ForEach([&](const CTextRunPtr& run) { got.push_back(run.get()); });
    EXPECT_EQ(got, want);
    EXPECT_EQ(map.Size(), starts.size());
    EXPECT_EQ(map.Empty(), starts.empty());
    map.Clear();
    EXPECT_TRUE(map.Empty());
  }
}

TEST(TextBlockCells, RunCrossingTwoRulingsIsCutInThree) {
  // "Sales 100 200" from x = 10, 6 points a character, baseline 100, size 10.
  CTextRunPtr run = MakeRun(u"Sales 100 200", 10, 100, 10, 6);
  CTextBlockPtr block = Block({run});
  CRulingList rulings{Ruling(45, 80, 120, 1), Ruling(69, 80, 120, 2)};
  block->BuildLines(rulings, false);
  EXPECT_EQ(LineTexts(*block), (std::vector<std::string>{"Sales", "100", "200"}));
  EXPECT_EQ(LineRules(*block), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 0}}));
}

TEST(TextBlockCells, WithTheTableBordersAsWell) {
  CTextRunPtr run = MakeRun(u"Sales 100 200", 10, 100, 10, 6);
  CTextBlockPtr block = Block({run});
  CRulingList rulings{Ruling(5, 80, 120, 1), Ruling(45, 80, 120, 2), Ruling(69, 80, 120, 3),
                      Ruling(95, 80, 120, 4)};
  block->BuildLines(rulings, false);
  EXPECT_EQ(LineRules(*block), (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 4}}));
}

TEST(TextBlockCells, RulingNearAnEndDoesNotCut) {
  // Size 10, ASCII: R = 0.6 * 10 * 0.4 = 2.4; 0.5 R inside the start is no cut.
  CTextRunPtr run = MakeRun(u"abcdef", 10, 100, 10, 6);
  CTextBlockPtr block = Block({run});
  CRulingList rulings{Ruling(11.2f, 80, 120, 1), Ruling(200, 80, 120, 2)};
  block->BuildLines(rulings, false);
  EXPECT_EQ(LineTexts(*block), std::vector<std::string>{"abcdef"});

  // A ruling that stops above the text does not cut either.
  CTextBlockPtr above = Block({MakeRun(u"abcdef", 10, 100, 10, 6)});
  CRulingList high{Ruling(0, 10, 50, 1), Ruling(25, 10, 50, 2)};
  above->BuildLines(high, false);
  EXPECT_EQ(LineTexts(*above), std::vector<std::string>{"abcdef"});
}

TEST(TextBlockCells, OneCharacterIsNeverCut) {
  CTextBlockPtr block = Block({MakeRun(u"W", 10, 100, 40, 30)});
  CRulingList rulings{Ruling(0, 0, 200, 1), Ruling(25, 0, 200, 2)};
  block->BuildLines(rulings, false);
  EXPECT_EQ(LineTexts(*block), std::vector<std::string>{"W"});
  EXPECT_EQ(LineRules(*block), (std::vector<std::pair<int, int>>{{1, 2}}));
}

TEST(TextBlockCells, RulingIndexOutsideTheListThrows) {
  CTextBlockPtr block = Block({MakeRun(u"ab", 10, 100, 10, 6)});
  CRulingList rulings{Ruling(30, 80, 120, 7)};
  try {
    block->BuildLines(rulings, false);
    FAIL() << "no throw";
  } catch (const CErrException& e) {
    EXPECT_EQ(e.Code(), 5);
  }
}

// The cut search as first written: every pair of covering rulings, the
// first ruling walked in list order. SplitAtRulings must cut exactly so.
CTextRunList PairwiseSplit(const CTextRunList& runs, float baseline, float smallest, const CRulingList& rulings,
                           CGRDXTextBlock::CellMap& cells) {
  // A piece whose key meets a ruling's leaves the ruling in place.
  auto put = [&](float key, CGRDXTextBlock::CellEntry entry) {
    auto found = cells.find(key);
    if (found == cells.end()) cells.emplace(key, entry);
    else if (entry.IsRuling()) found->second = entry;
    else if (!found->second.IsRuling()) found->second.run = entry.run;
  };
  for (const auto& ruling : rulings) {
    if (FLt(RulingStart(*ruling), baseline) && FGt(RulingEnd(*ruling), baseline - smallest / 2))
      put(RulingX(*ruling), {ruling.get(), nullptr});
  }
  int number = 0;
  for (const CTextRunPtr& run : runs) run->SetIndex(++number);
  CTextRunList output;
  for (const CTextRunPtr& source : runs) {
    const std::u16string& text = source->Text();
    float reach = 0.6f * Snap(source->GetFontSize());
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c <= 0x7F; })) reach *= 0.4f;
    if (text.size() < 2) reach *= 0.5f;
    const float band = source->GetBaseline() - 0.15f;
    std::vector<size_t> covering;
    for (size_t i = 0; i < rulings.size(); ++i) {
      if (FLt(RulingStart(*rulings[i]) + reach, band) && FGt(RulingEnd(*rulings[i]), band)) covering.push_back(i);
    }
    CTextRunPtr current = source;
    auto inside = [&](float px) {
      const float s = current->GetStart();
      const float e = current->GetEnd();
      return FGt(px, s) && FGt(px - s, reach) && FLt(px, e) && FGt(e - px, reach);
    };
    while (covering.size() >= 2 && current->Text().size() >= 2) {
      CTextRunPtr right;
      for (size_t a = 0; a < rulings.size() && right.get() == nullptr; ++a) {
        const CGRDXLine& ra = *rulings[a];
        if (FGt(RulingX(ra), current->GetEnd())) break;
        if (!std::binary_search(covering.begin(), covering.end(), a)) continue;
        for (auto next = std::upper_bound(covering.begin(), covering.end(), a); next != covering.end(); ++next) {
          const CGRDXLine& rb = *rulings[*next];
          const CGRDXLine* cut = inside(RulingX(ra)) ? &ra : inside(RulingX(rb)) ? &rb : nullptr;
          if (cut == nullptr) continue;
          right = current->SplitAt(RulingX(*cut));
          if (right.get() == nullptr) continue;
          right->SetIndex(++number);
          current->SetRightMark(RulingIndex(*cut));
          output.push_back(current);
          put(current->GetStart() + reach, {nullptr, current.get()});
          break;
        }
      }
      if (right.get() == nullptr) break;
      current = right;
    }
    output.push_back(current);
    cells.emplace(current->GetStart() + reach, CGRDXTextBlock::CellEntry{nullptr, current.get()});
  }
  return output;
}

// Runs and rulings of one seed: texts of narrow or wide characters, rulings
// in any order, some beside or above the band, some at NaN, some shared x.
struct CutCase {
  CTextRunList runs;
  CRulingList rulings;
};

CutCase RandomCutCase(unsigned seed) {
  std::mt19937 random(seed);
  auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
  auto count = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  CutCase c;
  const int runs = count(1, 5);
  for (int r = 0; r < runs; ++r) {
    std::u16string text;
    const bool wide = count(0, 3) == 0;
    for (int k = count(1, 9); k > 0; --k) text += wide ? char16_t(0x4E00 + count(0, 50)) : char16_t(u'a' + count(0, 25));
    c.runs.push_back(MakeRun(text, uniform(0, 200), 100 + uniform(-0.5f, 0.5f), uniform(4, 14), uniform(1, 9)));
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int rulings = count(0, 14);
  for (int i = 0; i < rulings; ++i) {
    float x = count(0, 12) == 0 ? nan : uniform(-10, 260);
    if (i > 0 && count(0, 6) == 0) x = RulingX(*c.rulings[static_cast<size_t>(count(0, i - 1))]);
    const float top = count(0, 5) == 0 ? uniform(100, 140) : uniform(40, 99);
    const float bottom = count(0, 5) == 0 ? uniform(40, 99) : uniform(100, 160);
    c.rulings.push_back(Ruling(x, top, bottom, i + 1));
  }
  return c;
}

TEST(TextBlockCells, OnePassCutsAsEveryPairOfRulingsWould) {
  int cuts = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    CutCase mine = RandomCutCase(seed);
    CutCase theirs = RandomCutCase(seed);
    CTextBlockPtr block = Block(mine.runs);
    CTextBlockPtr reference = Block(theirs.runs);

    std::pmr::monotonic_buffer_resource pool;
    CGRDXTextBlock::CellMap cells(&pool), expectedCells(&pool);
    block->SplitAtRulings(mine.rulings, cells);
    const CTextRunList expected =
        PairwiseSplit(reference->Runs(), reference->GetY(), reference->SmallestSize(), theirs.rulings, expectedCells);

    const CTextRunList& got = block->Runs();
    ASSERT_EQ(got.size(), expected.size()) << "seed " << seed;
    cuts += static_cast<int>(got.size() - mine.runs.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i]->Text(), expected[i]->Text()) << "seed " << seed;
      EXPECT_EQ(got[i]->GetStart(), expected[i]->GetStart()) << "seed " << seed;
      EXPECT_EQ(got[i]->GetEnd(), expected[i]->GetEnd()) << "seed " << seed;
      EXPECT_EQ(got[i]->RightMark(), expected[i]->RightMark()) << "seed " << seed;
      EXPECT_EQ(got[i]->Index(), expected[i]->Index()) << "seed " << seed;
    }
    ASSERT_EQ(cells.size(), expectedCells.size()) << "seed " << seed;
    for (auto a = cells.begin(), b = expectedCells.begin(); a != cells.end(); ++a, ++b) {
      EXPECT_TRUE(a->first == b->first || (std::isnan(a->first) && std::isnan(b->first))) << "seed " << seed;
      EXPECT_EQ(a->second.IsRuling(), b->second.IsRuling()) << "seed " << seed;
      const int mineIndex = a->second.IsRuling() ? RulingIndex(*a->second.ruling) : a->second.run->Index();
      const int theirIndex = b->second.IsRuling() ? RulingIndex(*b->second.ruling) : b->second.run->Index();
      EXPECT_EQ(mineIndex, theirIndex) << "seed " << seed;
    }
  }
  EXPECT_GT(cuts, 500);  // the seeds do cut runs, often more than once
}

TEST(TextBlockRanges, EraDateOverSeveralRunsIsOneLine) {
  // Heisei 29 year 1 month 5 day, in runs far apart.
  CTextBlockPtr block = Block({MakeRun(u"\u5E73\u6210", 10, 100, 10, 10), MakeRun(u"29\u5E74", 60, 100, 10, 10),
                               MakeRun(u"1\u6708", 120, 100, 10, 10), MakeRun(u"5\u65E5", 180, 100, 10, 10)});
  block->BuildLines({}, false);
  ASSERT_EQ(block->Lines().size(), 1u);
  EXPECT_EQ(block->Lines()[0]->GetText().size(), 9u);

  // Without the date they stay apart.
  CTextBlockPtr plain = Block({MakeRun(u"\u5E73\u6210", 10, 100, 10, 10), MakeRun(u"29\u5E74", 60, 100, 10, 10),
                               MakeRun(u"1\u6708", 120, 100, 10, 10), MakeRun(u"ab", 180, 100, 10, 10)});
  plain->BuildLines({}, false);
  EXPECT_GT(plain->Lines().size(), 1u);
}

TEST(TextBlockRanges, DateScanner) {
  auto ranges = [](const std::u16string& text, std::vector<size_t> runOf = {}) {
    std::vector<CGRDXTextBlock::CharEntry> chars;
    for (size_t i = 0; i < text.size(); ++i) chars.push_back({text[i], runOf.empty() ? i : runOf[i], false});
    std::vector<std::pair<size_t, size_t>> out;
    for (const auto& r : CGRDXTextBlock::FindDateRanges(chars)) out.emplace_back(r.first, r.last);
    return out;
  };
  using R = std::vector<std::pair<size_t, size_t>>;
  EXPECT_EQ(ranges(u"2024\u5E7412\u670831\u65E5"), (R{{0, 10}}));
  EXPECT_EQ(ranges(u"x\u662D\u548C60\u5E741\u67081\u65E5"), (R{{1, 9}}));
  EXPECT_EQ(ranges(u"2024.1.15"), (R{{0, 8}}));
  EXPECT_EQ(ranges(u"2024\u5E74123\u6708"), R{});
  EXPECT_EQ(ranges(u"12345\u5E74"), R{});
  EXPECT_EQ(ranges(u"\u5E73x"), R{});
}

TEST(TextBlockRanges, ParenthesisedNumberOverThreeRuns) {
  CTextBlockPtr block = Block({MakeRun(u"(", 10, 100, 10, 6), MakeRun(u"1,234", 40, 100, 10, 6),
                               MakeRun(u")", 100, 100, 10, 6)});
  block->BuildLines({}, false);
  ASSERT_EQ(block->Lines().size(), 1u);
  EXPECT_TRUE(block->Lines()[0]->JoinedNumber());

  CTextBlockPtr bad = Block({MakeRun(u"(", 10, 100, 10, 6), MakeRun(u"1,23,4", 40, 100, 10, 6),
                             MakeRun(u")", 100, 100, 10, 6)});
  bad->BuildLines({}, false);
  EXPECT_EQ(bad->Lines().size(), 3u);
  for (const auto& l : bad->Lines()) EXPECT_FALSE(l->JoinedNumber());
}

// Two numbers of a row set character by character read like a date
// ("11.2" "3.4" as 11.23.4), yet columns apart they stay two lines; the
// parts of one number stay joined.
TEST(TextBlockRanges, NumbersColumnsApartAreNoDate) {
  // A row of a statistics table as its page sets it: size 6.72, one run a
  // character, digits 3.84 wide and points 1.92.
  const std::u16string numbers[] = {u"-1.7", u"1.3", u"6.8", u"11.6", u"11.2", u"3.4"};
  const float starts[] = {135.36f, 171.36f, 201.6f, 229.92f, 260.16f, 292.32f};
  CTextRunList runs;
  for (size_t n = 0; n < 6; ++n) {
    float x = starts[n];
    for (char16_t c : numbers[n]) {
      const float w = c == u'.' ? 1.92f : c == u'-' ? 2.16f : 3.84f;
      runs.push_back(MakeRun(std::u16string(1, c), x, 100, 6.72f, w));
      x += w;
    }
  }
  CTextBlockPtr block = Block(runs);
  block->BuildLines({}, false);
  EXPECT_EQ(LineTexts(*block), (std::vector<std::string>{"-1.7", "1.3", "6.8", "11.6", "11.2", "3.4"}));

  // A date's parts a word space apart (more than a join, less than two
  // values' gap) are one date.
  CTextBlockPtr date = Block({MakeRun(u"2024.", 10, 100, 10, 5), MakeRun(u"1.", 38, 100, 10, 5),
                              MakeRun(u"15", 51, 100, 10, 5)});
  date->BuildLines({}, false);
  EXPECT_EQ(date->Lines().size(), 1u);
}

// A label ending in a digit and two values a column apart are three cells,
// not a date over three runs; the same with a letter was always right.
TEST(TextBlockRanges, LabelEndingInDigitBesideValuesIsNoDate) {
  for (const std::u16string label : {u"Student 1", u"Q1", u"Week 1", u"Zone 1", u"Zone A"}) {
    CTextBlockPtr block = Block({MakeRun(label, 10, 100, 10, 5), MakeRun(u"4.5", 110, 100, 10, 5),
                                 MakeRun(u"3.5", 210, 100, 10, 5)});
    block->BuildLines({}, false);
    EXPECT_EQ(block->Lines().size(), 3u) << std::string(label.begin(), label.end());
  }
  // Far-apart parts of a dotted date are three values too.
  CTextBlockPtr apart = Block({MakeRun(u"2024.", 10, 100, 10, 5), MakeRun(u"1.", 110, 100, 10, 5),
                               MakeRun(u"15", 210, 100, 10, 5)});
  apart->BuildLines({}, false);
  EXPECT_EQ(apart->Lines().size(), 3u);
}

// A bracket drawn as a run of its own belongs to the value it touches, not
// to the value a column before it: "63.2", "(" and "12.0–14.5)" are two
// values, however the lines join.
TEST(TextBlockRanges, LoneBracketGoesWithTheValueItTouches) {
  struct Case {
    std::vector<std::u16string> texts;
    std::vector<float> starts;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{u"63.2", u"(", u"12.0\u201314.5)"}, {0, 26, 31.5f}, {"63.2", "(12.0?14.5)"}},
      {{u"(12.0\u201314.5", u")", u"7"}, {0, 50.5f, 62}, {"(12.0?14.5)", "7"}},
      // Nearer than a word space the three are one text.
      {{u"63.2", u"(", u"12.0)"}, {0, 24, 29.5f}, {"63.2 (12.0)"}},
  };
  for (const Case& c : cases) {
    CTextRunList runs;
    for (size_t k = 0; k < c.texts.size(); ++k) runs.push_back(MakeRun(c.texts[k], c.starts[k], 100, 10, 5));
    CTextBlockPtr block = Block(runs);
    block->BuildLines({}, false);
    block->MergeAdjacentLines();
    std::vector<std::string> texts;
    for (const auto& l : block->Lines()) texts.push_back(Narrow(l->GetText()));
    EXPECT_EQ(texts, c.lines) << Narrow(c.texts[0]);
  }
}

// A number set a tab before its words (a heading's number, a page footer)
// is one text where the rows around show no column at the gap; in a table,
// where they do, a rank and a name stay two values.
TEST(TextBlockLines, ValueAndWordsJoinWhereNoColumnStands) {
  using Row = std::vector<std::pair<std::u16string, float>>;  // texts and starts
  struct Case {
    const char* what;
    std::vector<Row> rows;             // baselines 100, 112, 124, ...
    std::vector<std::string> firstRow;
  };
  const Case cases[] = {
      {"heading", {{{u"2", 0}, {u"Quantifying costs", 20}}, {{u"Behavior Changes", 0}}},
       {"2 Quantifying costs"}},
      {"wrapped title", {{{u"2", 0}, {u"Quantifying costs", 20}}, {{u"Behavior Changes", 20}}},
       {"2 Quantifying costs"}},
      {"footer", {{{u"P\u00E1gina", 0}, {u"1", 45}, {u"de", 62}, {u"9", 84}}}, {"P?gina 1 de 9"}},
      {"prose", {{{u"2", 0}, {u"Quantifying costs", 20}}, {{u"and the words of a paragraph", 0}}},
       {"2 Quantifying costs"}},
      {"table", {{{u"12", 0}, {u"Alabama", 20}}, {{u"11", 0}, {u"Alaska", 20}}}, {"12", "Alabama"}},
      // A total's value over a column's value that ends where it does.
      {"total", {{{u"872,675", 0}, {u"Total", 50}}, {{u"828,866", 0}}}, {"872,675", "Total"}},
  };
  for (const Case& c : cases) {
    CTextBlockList blocks;
    for (size_t r = 0; r < c.rows.size(); ++r) {
      CTextRunList runs;
      for (const auto& [text, start] : c.rows[r])
        runs.push_back(MakeRun(text, start, 100 + 12.0f * static_cast<float>(r), 10, 5));
      blocks.push_back(Block(runs));
      blocks.back()->BuildLines({}, false);
      blocks.back()->MergeAdjacentLines();
    }
    JoinValuesOutsideColumns(blocks, nullptr);
    std::vector<std::string> texts;
    for (const auto& l : blocks[0]->Lines()) {
      std::string t = Narrow(l->GetText());
      t.erase(std::unique(t.begin(), t.end(), [](char a, char b) { return a == ' ' && b == ' '; }), t.end());
      texts.push_back(t);
    }
    EXPECT_EQ(texts, c.firstRow) << c.what;
  }
  // The rank and name of the second row of a table stay apart too.
  CTextBlockList table;
  for (int r = 0; r < 3; ++r) {
    table.push_back(Block({MakeRun(u"12", 0, 100 + 12.0f * r, 10, 5), MakeRun(u"Alabama", 20, 100 + 12.0f * r, 10, 5)}));
    table.back()->BuildLines({}, false);
    table.back()->MergeAdjacentLines();
  }
  JoinValuesOutsideColumns(table, nullptr);
  EXPECT_EQ(LineTexts(*table[1]), (std::vector<std::string>{"12", "Alabama"}));

  // A totals row a few lines below its table: the table's columns judge.
  CTextBlockList totals;
  for (int r = 0; r < 4; ++r) {
    const float y = r < 3 ? 100 + 12.0f * r : 160;
    totals.push_back(Block({MakeRun(r < 3 ? u"Alaska" : u"Total", 0, y, 10, 5), MakeRun(u"872", 40, y, 10, 5)}));
    totals.back()->BuildLines({}, false);
    totals.back()->MergeAdjacentLines();
  }
  JoinValuesOutsideColumns(totals, nullptr);
  EXPECT_EQ(LineTexts(*totals[3]), (std::vector<std::string>{"Total", "872"}));
}

// Rows built as the composer builds them: columns read over the rows, then
// lines, their joins and the rejoin of values and words.
std::vector<std::vector<std::string>> ComposeRows(const std::vector<CTextRunList>& rows,
                                                  const CRulingList& rulings = {}) {
  CTextBlockList blocks;
  for (const CTextRunList& runs : rows) blocks.push_back(Block(runs));
  MarkColumnStarts(blocks, rulings);
  for (const CTextBlockPtr& block : blocks) {
    block->BuildLines(rulings, false);
    block->JoinMarkedLines();
  }
  JoinValuesOutsideColumns(blocks, nullptr);
  std::vector<std::vector<std::string>> out;
  for (const CTextBlockPtr& block : blocks) out.push_back(LineTexts(*block));
  return out;
}

// Two columns printed closer than the joins' distances, on every row, are
// two columns, and the header over them splits with them; the same words
// set as prose, their gaps nowhere in line, stay whole.
TEST(TextBlockColumns, ColumnsCloserThanTheJoinsSplit) {
  // A right-aligned date 1.5 points (0.15 sizes) before a left-aligned
  // description, and one description a word gap from its date.
  std::vector<CTextRunList> statement;
  statement.push_back({MakeRun(u"Value", 10, 100, 10, 5), MakeRun(u"date", 38, 100, 10, 5),
                       MakeRun(u"Description", 61.5f, 100, 10, 5)});
  for (int r = 1; r <= 6; ++r) {
    const float y = 100 + 12.0f * r;
    const std::u16string date = u"0" + std::u16string(1, static_cast<char16_t>(u'0' + r)) + u"/11/2026";
    statement.push_back({MakeRun(date, 10, y, 10, 5), MakeRun(u"CARD PAYMENT", 61.5f, y, 10, 5)});
  }
  const auto rows = ComposeRows(statement);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Value date", "Description"}));
  EXPECT_EQ(rows[3], (std::vector<std::string>{"03/11/2026", "CARD PAYMENT"}));
  for (int r = 1; r <= 6; ++r) EXPECT_EQ(rows[r].size(), 2u) << r;

  // Prose: the same kind of gaps, nowhere in line from row to row.
  std::vector<CTextRunList> prose;
  for (int r = 0; r < 6; ++r) {
    const float y = 100 + 12.0f * r;
    const float cut = 40.0f + 13.0f * static_cast<float>(r);
    prose.push_back({MakeRun(std::u16string(static_cast<size_t>(cut - 10) / 5, u'a'), 10, y, 10, 5),
                     MakeRun(u"bbbbbbbb", cut + 2.5f, y, 10, 5)});
  }
  for (const auto& row : ComposeRows(prose)) EXPECT_EQ(row.size(), 1u) << row.front();
}

// Justified prose widens each line's word spaces alike; where one such
// space lines up over most lines by chance, the lines stay whole. A gap
// that stands out from its line's word spaces at the same place is a
// column.
TEST(TextBlockColumns, JustifiedSpacesInLineAreNoColumn) {
  const float spaces[] = {2.6f, 5.4f, 3.5f, 2.7f, 3.0f, 2.8f, 4.0f};
  const float shifts[] = {0.0f, -0.8f, 0.0f, 0.6f, -1.2f, 0.0f, 0.9f};
  // Words before and after the space in line, so that no other spaces line up.
  const int before[] = {4, 7, 5, 2, 7, 6, 4};
  const int after[] = {3, 0, 5, 4, 0, 2, 6};
  for (const float widen : {0.0f, 4.0f}) {
    std::vector<CTextRunList> lines;
    for (int r = 0; r < 7; ++r) {
      const float y = 100 + 12.0f * static_cast<float>(r);
      const float space = spaces[r];
      // Lines 1 and 4 have their spaces elsewhere.
      const bool inLine = r != 1 && r != 4;
      const float at = 150.0f + shifts[r];
      CTextRunList runs;
      // Words of letters of their own on each line.
      auto words = [&](float from, float to, int count, int letter) {
        const float width = (to - from - space * static_cast<float>(count - 1)) / static_cast<float>(count);
        for (int i = 0; i < count; ++i) {
          const float x = from + (width + space) * static_cast<float>(i);
          runs.push_back(MakeRun(std::u16string(5, static_cast<char16_t>(u'a' + (letter + i) % 26)), x, y, 10, width / 5));
        }
      };
      const int letter = 7 * r;
      if (inLine) {
        words(10, at, before[r], letter);
        words(at + space + widen, 300, after[r], letter);
      } else {
        words(10, 300, before[r], letter);
      }
      lines.push_back(runs);
    }
    const auto rows = ComposeRows(lines);
    for (int r = 0; r < 7; ++r) {
      const bool split = widen > 0 && r != 1 && r != 4;
      EXPECT_EQ(rows[static_cast<size_t>(r)].size(), split ? 2u : 1u) << "line " << r << " widened " << widen;
    }
  }
}

// A column's texts share one edge on most rows, whatever the other side
// does: names ending alike before a left-aligned column, a column where
// only the widest text before it comes close, right-aligned values after
// labels of any width (a totals row under its table or lines below it).
// A word of a heading or a title in line with a column by chance stays, and
// so do rows that start with the same words.
TEST(TextBlockColumns, OneSharedEdgeMakesAColumn) {
  using Row = std::vector<std::pair<std::u16string, float>>;  // texts and starts, 5 points a character
  struct Case {
    const char* what;
    std::vector<Row> rows;  // baselines 12 points apart
    size_t row;             // the row checked, set `below` points lower
    float below;
    std::vector<std::string> cells;
  };
  // Names at 10, the widest 105 wide, addresses 1.2 sizes after it.
  auto carriers = [](std::vector<std::u16string> names) {
    std::vector<Row> rows;
    for (const std::u16string& name : names) rows.push_back({{name, 10}, {u"7100 TERMINAL DR", 127}});
    return rows;
  };
  // Labels at 10, values ending at 136; the total's 0.6 sizes after it.
  const std::vector<Row> costs = {{{u"Office", 10}, {u"950", 121}},    {{u"Travel", 10}, {u"3,500", 111}},
                                  {{u"Training", 10}, {u"600", 121}},  {{u"Software", 10}, {u"5,750", 111}},
                                  {{u"Total for the year", 10}, {u"12,550", 106}}};
  std::vector<Row> title = costs;
  title.insert(title.begin(), Row{{u"Costs of the year", 18}, {u"(2024)", 106}});
  // A title's last word and a heading's word 0.3 sizes after the one
  // before them, where a column of values ends or starts.
  const std::vector<Row> heading = {{{u"in the sample", 10}, {u"that", 78}}, {{u"Austria", 10}, {u"158", 78}},
                                    {{u"Australia", 10}, {u"284", 78}},      {{u"Azerbaijan", 10}, {u"169", 78}},
                                    {{u"Belgium", 10}, {u"150", 78}}};
  const Case cases[] = {
      {"names ending alike",
       carriers({u"AMERICAN AIRLINES INC", u"FRONTIER AIRLINES INC", u"HAWAIIAN AIRLINES INC", u"REPUBLIC AIRWAYS INC",
                 u"ALASKA AIRLINES INC", u"ALLEGIANT AIR", u"JETBLUE AIRWAYS CORP"}),
       0, 0, {"AMERICAN AIRLINES INC", "7100 TERMINAL DR"}},
      {"only the widest close",
       carriers({u"ALLEGIANT AIR", u"AMERICAN AIRLINES INC", u"ALASKA AIRLINES", u"DELTA AIR LINES",
                 u"FRONTIER AIRLINES", u"JETBLUE AIRWAYS"}),
       1, 0, {"AMERICAN AIRLINES INC", "7100 TERMINAL DR"}},
      {"total under its table", costs, 4, 0, {"Total for the year", "12,550"}},
      {"total lines below", costs, 4, 48, {"Total for the year", "12,550"}},
      {"title ending at the values' edge", title, 0, 0, {"Costs of the year (2024)"}},
      {"heading word over values", heading, 0, 0, {"in the sample that"}},
      {"repeated start",
       {{{u"Domaine de", 10}, {u"Chevalier", 63}},
        {{u"Domaine de", 10}, {u"la Solitude", 63}},
        {{u"Domaine de", 10}, {u"Grandmaison", 63}},
        {{u"Domaine de", 10}, {u"Fieuzal", 63}}},
       0, 0, {"Domaine de Chevalier"}},
  };
  for (const Case& c : cases) {
    std::vector<CTextRunList> rows;
    for (size_t r = 0; r < c.rows.size(); ++r) {
      const float y = 100 + 12.0f * static_cast<float>(r) + (r == c.row ? c.below : 0.0f);
      CTextRunList runs;
      for (const auto& [text, start] : c.rows[r]) runs.push_back(MakeRun(text, start, y, 10, 5));
      rows.push_back(runs);
    }
    EXPECT_EQ(ComposeRows(rows)[c.row], c.cells) << c.what;
  }
}

// An ordinal is a value: a column of positions beside names and a column of
// best places beside counts stay apart; in prose it reads on with its words.
TEST(TextBlockColumns, OrdinalsAreValues) {
  // Position, name 1.5 sizes after it, a count, a best place 0.8 sizes
  // before a share.
  const std::u16string names[] = {u"Arsenal", u"Leeds United", u"Hull"};
  const std::u16string places[] = {u"1st", u"2nd", u"3rd"};
  std::vector<CTextRunList> league;
  for (int r = 0; r < 3; ++r) {
    const float y = 100 + 12.0f * static_cast<float>(r);
    league.push_back({MakeRun(places[r], 10, y, 10, 5), MakeRun(names[r], 40, y, 10, 5), MakeRun(u"38", 120, y, 10, 5),
                      MakeRun(u"8th", 140, y, 10, 5), MakeRun(u"12.5", 163, y, 10, 5)});
  }
  const auto rows = ComposeRows(league);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"2nd", "Leeds United", "38", "8th", "12.5"}));
  // On a row of its own, with no column around, the best place and the
  // share still part.
  const auto alone = ComposeRows({{MakeRun(u"38", 120, 100, 10, 5), MakeRun(u"8th", 140, 100, 10, 5),
                                   MakeRun(u"12.5", 163, 100, 10, 5)}});
  EXPECT_EQ(alone[0], (std::vector<std::string>{"38", "8th", "12.5"}));
  const auto prose = ComposeRows({{MakeRun(u"The", 10, 100, 10, 5), MakeRun(u"3rd", 28, 100, 10, 5),
                                   MakeRun(u"season", 46, 100, 10, 5)}});
  EXPECT_EQ(prose[0], (std::vector<std::string>{"The 3rd season"}));
}

// Leader dots end their label's cell and a value after them starts its
// own, however near; numbers grouped in thousands a space apart are a cell
// each. Both as a table set in spaces draws them, a row to a run.
TEST(TextBlockColumns, LeaderDotsAndGroupedNumbersEndCells) {
  const struct {
    const char16_t* row;
    std::vector<std::string> cells;
  } cases[] = {
      {u"0.99 ................ 1,360 1,440  1,520", {"0.99 ................", "1,360", "1,440", "1,520"}},
      {u"1,204,550 1,213,080 1,220,410", {"1,204,550", "1,213,080", "1,220,410"}},
      {u"Lot 7  Bay 3 and 1,204 550", {"Lot 7  Bay 3 and 1,204 550"}},
  };
  for (const auto& c : cases) {
    TextItem item(c.row, 10, 100, 10, 5);
    CTextRunList parts = item.Load()->SplitAtValueGaps();
    if (parts.empty()) parts.push_back(item.Load());
    const auto rows = ComposeRows({parts});
    EXPECT_EQ(rows[0], c.cells) << Narrow(c.row);
  }
}

// Text set in spaces is cut where no ruling closes it; inside one drawn
// cell it stays one cell's text.
TEST(TextBlockColumns, TextSetInSpacesStaysInItsDrawnCell) {
  const auto row = [](float y) {
    TextItem item(u"12  500", 10, y, 10, 5);
    CTextRunList runs = item.Load()->SplitAtValueGaps();
    runs.push_back(MakeRun(u"7.5", 110, y, 10, 5));
    return runs;
  };
  // The lines join runs in place: each composition reads rows of its own.
  const auto rows = [&] { return std::vector<CTextRunList>{row(100), row(112), row(124), row(136)}; };
  const CRulingList grid{Ruling(5, 88, 140, 1), Ruling(100, 88, 140, 2), Ruling(150, 88, 140, 3)};
  for (const auto& cells : ComposeRows(rows(), grid)) EXPECT_EQ(cells, (std::vector<std::string>{"12 500", "7.5"}));
  for (const auto& cells : ComposeRows(rows())) EXPECT_EQ(cells, (std::vector<std::string>{"12", "500", "7.5"}));
}

// Dates and parenthesised numbers in full-width forms join over their runs
// as the ASCII ones do; far apart, the runs would stay three lines.
TEST(TextBlockRanges, FullWidthFormsJoinToo) {
  // A date's parts a word space apart, a bracketed number's far apart.
  const struct {
    std::vector<std::u16string> texts;
    std::vector<float> starts;
  } cases[] = {
      {{u"\uFF12\uFF10\uFF12\uFF14.", u"\uFF11.", u"\uFF11\uFF15"}, {10, 43, 58}},
      {{u"\uFF08", u"\uFF11,\uFF12\uFF13\uFF14", u"\uFF09"}, {10, 100, 200}},
  };
  for (const auto& [texts, starts] : cases) {
    CTextBlockPtr block = Block({MakeRun(texts[0], starts[0], 100, 10, 6), MakeRun(texts[1], starts[1], 100, 10, 6),
                                 MakeRun(texts[2], starts[2], 100, 10, 6)});
    block->BuildLines({}, false);
    EXPECT_EQ(block->Lines().size(), 1u) << Narrow(texts[1]);
  }
}

TEST(TextBlockRules, MarkRulesAboveAndBelow) {
  CTextBlockPtr block = Block({MakeRun(u"abc", 100, 100, 10, 10)});
  block->BuildLines({}, false);
  CGRDXLineGroupPtr below = RuleGroup(110, 90, 140, 4);
  block->MarkRules(*below, 1);
  EXPECT_EQ(block->Lines()[0]->RuleBelow(), 4);
  EXPECT_EQ(block->Lines()[0]->RuleAbove(), 0);
  CGRDXLineGroupPtr shortRule = RuleGroup(90, 100, 115, 5);  // half the line
  block->MarkRules(*shortRule, 0);
  EXPECT_EQ(block->Lines()[0]->RuleAbove(), 0);
  block->MarkRules(*below, 0);
  EXPECT_EQ(block->Lines()[0]->RuleAbove(), 4);
}

TEST(TextBlockRules, HasRuleInside) {
  CTextBlockPtr block = Block({MakeRun(u"abc", 100, 100, 12, 10)});  // band 88..100, x 100..130
  block->BuildLines({}, false);
  auto box = [](float x1, float y1, float x2, float y2) {
    rulings::PathRecord p;
    p.Re(x1, y1, x2, y2).Paint(PAINT_FILL);
    return rulings::Load(p);
  };
  EXPECT_TRUE(block->HasRuleInside(*box(90, 80, 140, 105)));
  EXPECT_FALSE(block->HasRuleInside(*box(90, 80, 120, 105)));  // ends before the text does
  EXPECT_FALSE(block->HasRuleInside(*box(90, 97, 140, 105)));  // starts below its upper part
}

TEST(TextBlockLines, MergeAdjacentLines) {
  // Three lines: two near each other, one far away.
  CTextBlockPtr block = Block({MakeRun(u"ab", 0, 100, 10, 5), MakeRun(u"cd", 25, 100, 10, 5),
                               MakeRun(u"ef", 200, 100, 10, 5)});
  block->BuildLines({}, false);
  ASSERT_EQ(block->Lines().size(), 3u);
  block->MergeAdjacentLines();
  // The 15-point gap becomes trunc(15 / 2.35) blanks.
  EXPECT_EQ(LineTexts(*block), (std::vector<std::string>{"ab      cd", "ef"}));
}

TEST(TextBlockLines, BlockKeepsItsFirstRunUntrimmed) {
  // The lines trim their runs; the run the block keeps is shared with its
  // first line and stays whole.
  CTextBlockPtr block = Block({MakeRun(u"ab ", 0, 100, 10, 5), MakeRun(u" cd", 200, 100, 10, 5)});
  block->BuildLines({}, false);
  EXPECT_EQ(LineTexts(*block), (std::vector<std::string>{"ab", "cd"}));
  ASSERT_EQ(block->Runs().size(), 1u);
  EXPECT_EQ(Narrow(block->Runs()[0]->Text()), "ab ");
  EXPECT_EQ(block->Runs()[0]->GlyphEnds().size(), 3u);
}

TEST(TextBlockLines, JoinMarkedLines) {
  // A ruled cell holding three lines (words 4 points apart) with the same
  // rules above and below, then a line of its own.
  CTextRunPtr a = MakeRun(u"ab", 10, 100, 10, 5);
  CTextRunPtr b = MakeRun(u"cd", 24, 100, 10, 5);
  CTextRunPtr c = MakeRun(u"ef", 38, 100, 10, 5);
  CTextRunPtr d = MakeRun(u"gh", 600, 100, 10, 5);
  a->SetLeftMark(1);
  c->SetRightMark(2);
  CTextBlockPtr block = Block({a, b, c, d});
  block->BuildLines({}, false);
  ASSERT_EQ(block->Lines().size(), 4u);
  block->MarkRules(*RuleGroup(80, 0, 1000, 7), 0);
  block->MarkRules(*RuleGroup(120, 0, 1000, 8), 1);
  block->JoinMarkedLines();
  ASSERT_EQ(block->Lines().size(), 2u);
  const std::string cell = Narrow(block->Lines()[0]->GetText());
  EXPECT_EQ(cell.substr(0, 2), "ab");
  EXPECT_EQ(cell.substr(cell.size() - 2), "ef");
  EXPECT_EQ(block->Lines()[0]->LeftRule(), 1);
  EXPECT_EQ(block->Lines()[0]->RightRule(), 2);
  EXPECT_EQ(Narrow(block->Lines()[1]->GetText()), "gh");

  // Different rules below: the group's lines stay apart.
  CTextRunPtr a2 = MakeRun(u"ab", 10, 100, 10, 5);
  CTextRunPtr c2 = MakeRun(u"ef", 200, 100, 10, 5);
  a2->SetLeftMark(1);
  c2->SetRightMark(2);
  CTextBlockPtr apart = Block({a2, MakeRun(u"cd", 100, 100, 10, 5), c2});
  apart->BuildLines({}, false);
  ASSERT_EQ(apart->Lines().size(), 3u);
  for (const auto& l : apart->Lines()) {
    l->SetRuleAbove(7);
    l->SetRuleBelow(8);
  }
  apart->Lines()[1]->SetRuleBelow(9);
  apart->JoinMarkedLines();
  EXPECT_EQ(apart->Lines().size(), 3u);

  // The same rules, but a font size and more between the lines: the columns
  // of a row ruled above and below, which stay apart.
  CTextRunPtr a3 = MakeRun(u"ab", 10, 100, 10, 5);
  CTextRunPtr c3 = MakeRun(u"ef", 200, 100, 10, 5);
  a3->SetLeftMark(1);
  c3->SetRightMark(2);
  CTextBlockPtr row = Block({a3, MakeRun(u"cd", 100, 100, 10, 5), c3});
  row->BuildLines({}, false);
  row->MarkRules(*RuleGroup(80, 0, 1000, 7), 0);
  row->MarkRules(*RuleGroup(120, 0, 1000, 8), 1);
  row->JoinMarkedLines();
  ASSERT_EQ(row->Lines().size(), 3u);
  EXPECT_EQ(Narrow(row->Lines()[1]->GetText()), "cd");
}

TEST(TextBlock, BandMarks) {
  CGRDXTextBlock block;
  EXPECT_EQ(block.BandFlag(), 0);
  block.SetBand(1, 10, 500);
  EXPECT_EQ(block.BandFlag(), 1);
  EXPECT_FLOAT_EQ(block.BandLeft(), 10.0f);
  EXPECT_FLOAT_EQ(block.BandRight(), 500.0f);
}

}  // namespace

namespace {

TEST(TextElements, KindsAndIndexes) {
  using namespace texttest;
  CTextRunPtr run = MakeRun(u"a", 0, 0, 10, 5);
  run->SetIndex(3);
  EXPECT_EQ(run->GetKind(), 1);
  EXPECT_EQ(run->GetIndex(), 3);
  CGRDXTextLine line(run);
  line.SetIndex(5);
  EXPECT_EQ(line.GetKind(), 4);
  EXPECT_EQ(line.GetIndex(), 5);
  CGRDXTextBlock block;
  block.SetNumber(2);
  EXPECT_EQ(block.GetKind(), 2);
  EXPECT_EQ(block.GetIndex(), 2);
}

}  // namespace
