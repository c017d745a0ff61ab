// The page reader shares one style between runs of alike items. Checked
// against runs that each load a style of their own, as the reader did
// before, through the collector, the line map and the lines of the blocks:
// every change a style sees on the way must reach the same runs.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "3_analysis/CGRDXTextCollector.h"
#include "4_reader/CGRDXReader.h"
#include "text_test_util.h"

namespace {

using namespace texttest;

// The old reading of a text item: a style of its own for every run.
void AddItemOwnStyles(CGRDXTextCollector& collector, const TxtTD& text) {
  CTextRunPtr run = std::make_shared<CGRDXTextRun>();
  run->SetRotation(0);
  run->LoadFromTextRecord(text);
  if (!run->Text().empty() && run->HasWideSpacing()) {
    for (const CTextRunPtr& part : run->SplitSpacedRun()) collector.AddRun(part);
  } else if (!run->Text().empty() && run->HasIdeographicSpaces()) {
    for (const CTextRunPtr& part : run->SplitAtIdeographicSpaces()) collector.AddRun(part);
  } else {
    collector.AddRun(run);
  }
}

void Describe(std::ostringstream& out, const CGRDXTextRun& run) {
  out << Narrow(run.Text()) << '@' << run.X() << ',' << run.Y() << '+' << run.GetWidth();
  if (run.Style().get() == nullptr) {
    out << " no style;";
    return;
  }
  const CGRDXTextStyle& st = *run.Style();
  out << " v" << st.vertical
      << " u" << st.readsUpward << " b" << int(st.styleBits) << " f" << st.fontIndex << " s" << st.size << ' '
      << Narrow(st.displayFontName) << ';';
}

// The blocks and lines the collector's runs make, every run with its style.
std::string Outcome(CGRDXTextCollector& collector) {
  collector.FlushRuns();
  std::ostringstream out;
  for (const auto& group : collector.Groups()) {
    out << "group " << group->GetKind() << ':';
    for (const CTextRunPtr& run : group->Runs()) Describe(out, *run);
    out << '\n';
  }
  std::vector<CTextBlockList> separate;
  for (const CTextBlockPtr& block : collector.BuildTextBlocks(false, separate)) {
    block->BuildLines({}, false);
    out << "block " << block->Number() << '\n';
    for (const CTextLinePtr& line : block->Lines()) {
      out << "  line:";
      for (const CTextRunPtr& run : line->Runs()) Describe(out, *run);
      out << '\n';
    }
  }
  return out.str();
}

// Items in a few styles with what changes a style on its way: turned and
// vertical text, half-width scaling, wide spacing, ideographic spaces, a
// run drawn twice (bold), four characters stacked (vertical writing), and
// characters drawn over a run (single-character lines, one bold piece).
std::vector<TextItem> RandomItems(std::mt19937& rng) {
  const std::u16string texts[] = {u"ab", u"x", u"c d e", u"12.5", u"\uFF11\u3000\uFF12", u"A B"};
  const char16_t* names[] = {u"Arial", u"Times-Roman", u"Courier"};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::vector<TextItem> items;
  const int count = 10 + pick(30);
  for (int i = 0; i < count; ++i) {
    const int form = pick(11);
    const float x = 6.0f * static_cast<float>(pick(20));
    const float y = 100.0f + 12.0f * static_cast<float>(pick(4));
    const int style = pick(3);
    auto dress = [&](TextItem& item) {
      TextItemTD& t = item.record.item;
      std::u16string name = names[style];
      std::copy(name.begin(), name.end(), t.displayFontName);
      t.fontIndex = style;
      t.fontSize = 9.0f + static_cast<float>(style);
      if (form == 1) t.horizontalScaling = 50.0f;
      if (form == 2) t.wordSpacing = 20.0f;
      if (form == 3) t.vertical = 1;
      if (form == 4) t.textMatrix = MatrixTD{0.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.0f};   // turned anticlockwise
      if (form == 5) t.textMatrix = MatrixTD{0.0f, -1.0f, 1.0f, 0.0f, 0.0f, 0.0f};   // turned clockwise
      if (form != 4 && form != 5) t.textMatrix = MatrixTD{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    };
    if (form == 6 && !items.empty()) {
      const TextItem again = items.back();  // drawn again in place
      items.push_back(again);
      continue;
    }
    if (form == 7) {
      for (int k = 0; k < 4; ++k) {
        items.emplace_back(u"s", x, y + 10.0f * static_cast<float>(k), 10.0f, 10.0f);
        dress(items.back());
      }
      continue;
    }
    if (form == 8 && !items.empty()) {
      // Over the last character of the previous item.
      const float overX = items.back().record.item.originX + items.back().ends.back() - 2.0f;
      const float overY = items.back().record.item.originY;
      items.emplace_back(u"q", overX, overY, 9.0f, 5.0f);
      dress(items.back());
      continue;
    }
    if (form == 9 && !items.empty()) {
      // The first character of the previous item drawn again over it, in
      // plain spacing: it may fall on one piece of a split run.
      const TextItem& last = items.back();
      const std::u16string first = last.text.substr(0, 1);
      const float overX = last.record.item.originX;
      const float overY = last.record.item.originY;
      items.emplace_back(first, overX, overY, 9.0f, 5.0f);
      dress(items.back());
      continue;
    }
    items.emplace_back(texts[pick(6)], x, y, 9.0f, 5.0f);
    dress(items.back());
  }
  for (TextItem& item : items) item.Sync();
  return items;
}

TEST(TextStyleSharing, RunsEndAsWithAStyleEach) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    std::vector<TextItem> items = RandomItems(rng);

    CGRDXTextCollector own;
    for (const TextItem& item : items) AddItemOwnStyles(own, item.record);

    CGRDXReader reader;
    for (const TextItem& item : items) {
      ContentItemTD content{};
      content.kind = CONTENT_TEXT;
      content.text = item.record;
      reader.AddTextItem(content);
    }
    ASSERT_EQ(Outcome(reader.TextCollector()), Outcome(own)) << "seed " << seed;
  }
}

}  // namespace
