// The duplicate merge (page flag 0x8) and the reading-order sort (0x2) over
// the decoded runs of a begun page.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "font_test_util.h"

namespace {

using fonttest::OneFontPage;
using pagetest::OpenPage;

const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
constexpr int kMerge = 0x8;
constexpr int kSort = 0x2;
constexpr float kWidthAB12 = 16.008f;  // Helvetica A and B, 667 each, at 12 pt

std::u16string Text(const PageRunTD* run) {
  std::u16string s;
  for (int32_t i = 0; i + 1 < run->text.length; i += 2) {
    s.push_back(static_cast<char16_t>(run->text.data[i] | (run->text.data[i + 1] << 8)));
  }
  return s;
}

std::string Shown(float x, float y, const std::string& text) {
  return "BT /F1 12 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text + ") Tj ET\n";
}

class Page {
 public:
  Page(const std::string& content, int flags) : page_(OneFontPage({kHelvetica}, {}, content), 1, flags) {
    EXPECT_EQ(page_.beginResult, PDF_OK);
  }
  const std::vector<PageRunTD*>& runs() { return page_.ctx()->page.textRuns; }
  std::vector<std::u16string> texts() {
    std::vector<std::u16string> out;
    for (const PageRunTD* run : runs()) out.push_back(Text(run));
    return out;
  }
  bool bold(size_t i) { return (runs().at(i)->item.style & 0x1) != 0; }

 private:
  OpenPage page_;
};

TEST(TextRunMerge, OverprintedRunBecomesOneBoldRun) {
  Page p(Shown(100, 700, "AB") + Shown(100, 700, "AB"), kMerge);
  EXPECT_EQ(p.texts(), (std::vector<std::u16string>{u"AB", u""}));
  EXPECT_TRUE(p.bold(0));
  EXPECT_FALSE(p.bold(1));
}

TEST(TextRunMerge, LongerRunKeepsWhatFollowsTheDuplicate) {
  Page p(Shown(100, 700, "AB") + Shown(100, 700, "ABCD"), kMerge);
  EXPECT_EQ(p.texts(), (std::vector<std::u16string>{u"AB", u"CD"}));
  EXPECT_TRUE(p.bold(0));
  EXPECT_NEAR(p.runs()[1]->item.originX, 100.0f + kWidthAB12, 0.001f);
  // The glyph ends follow the cut: C and D of Helvetica are 722 wide.
  ASSERT_EQ(p.runs()[1]->glyphEndCount, 2);
  EXPECT_NEAR(p.runs()[1]->trailingBlock[0], 8.664f, 0.001f);
  EXPECT_NEAR(p.runs()[1]->trailingBlock[1], 17.328f, 0.001f);
}

TEST(TextRunMerge, ShorterRunAtTheEndCutsTheLongerOne) {
  Page p(Shown(100, 700, "ABCD") + Shown(100 + kWidthAB12, 700, "CD"), kMerge);
  EXPECT_EQ(p.texts(), (std::vector<std::u16string>{u"AB", u"CD"}));
  EXPECT_TRUE(p.bold(1));
  EXPECT_EQ(p.runs()[0]->glyphEndCount, 2);
  EXPECT_NEAR(p.runs()[0]->item.advance, kWidthAB12, 0.001f);
}

TEST(TextRunMerge, RunFarEnoughApartIsKept) {
  // 0.2 x size to the right is beyond the 0.15 x size tolerance.
  Page p(Shown(100, 700, "AB") + Shown(102.4f, 700, "AB"), kMerge);
  EXPECT_EQ(p.texts(), (std::vector<std::u16string>{u"AB", u"AB"}));
  EXPECT_FALSE(p.bold(0));
}

TEST(TextRunMerge, EmptyRunIsPassedOver) {
  Page p(Shown(100, 700, "AB") + Shown(300, 500, "") + Shown(100, 700, "AB"), kMerge);
  const std::vector<PageRunTD*>& runs = p.runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(Text(runs.front()), u"AB");
  EXPECT_TRUE(p.bold(0));
  // The reference run keeps its own place, not the empty run's.
  EXPECT_FLOAT_EQ(runs.front()->item.originX, 100.0f);
  EXPECT_FLOAT_EQ(runs.front()->item.originY, 700.0f);
  EXPECT_EQ(Text(runs.back()), u"");
}

TEST(TextRunMerge, NothingMergedWithoutTheFlag) {
  Page p(Shown(100, 700, "AB") + Shown(100, 700, "AB"), 0);
  EXPECT_EQ(p.texts(), (std::vector<std::u16string>{u"AB", u"AB"}));
}

TEST(TextRunSort, RunsOfOneLineFromTheLeft) {
  Page p(Shown(300, 700, "C") + Shown(100, 700, "A") + Shown(200, 700, "B"), kSort);
  EXPECT_EQ(p.texts(), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  EXPECT_FLOAT_EQ(p.runs()[0]->item.originX, 100.0f);
}

TEST(TextRunSort, HigherLineFirstWhateverItsPlace) {
  Page p(Shown(50, 700, "low") + Shown(400, 720, "high") + Shown(60, 600, "lowest"), kSort);
  EXPECT_EQ(p.texts(), (std::vector<std::u16string>{u"high", u"low", u"lowest"}));
}

TEST(TextRunSort, SortedThenMergedWithBothFlags) {
  // The duplicate comes after another line in the stream; sorting brings it
  // next to its original, and the merge that follows joins them.
  Page p(Shown(100, 700, "AB") + Shown(100, 600, "X") + Shown(100, 700, "AB"), kSort);
  EXPECT_EQ(p.texts(), (std::vector<std::u16string>{u"AB", u"", u"X"}));
  EXPECT_TRUE(p.bold(0));
}

TEST(TextRunSort, VeryLargePageStillComesInReadingOrder) {
  // Past 20,000 runs the tolerant pass would cost hundreds of millions of
  // comparisons; such a page is ordered by baseline, then from the left.
  // Lines are shown bottom first and each from the right.
  constexpr int kLines = 201;
  constexpr int kPerLine = 100;
  std::string content = "BT /F1 2 Tf\n";
  for (int line = 0; line < kLines; ++line) {
    for (int k = kPerLine - 1; k >= 0; --k) {
      content += "1 0 0 1 " + std::to_string(10 + 5 * k) + " " + std::to_string(10 + 3 * line) + " Tm (A) Tj\n";
    }
  }
  content += "ET\n";
  Page p(content, kSort);
  const std::vector<PageRunTD*>& runs = p.runs();
  ASSERT_EQ(runs.size(), static_cast<size_t>(kLines * kPerLine));
  for (size_t i = 1; i < runs.size(); ++i) {
    const PageRunItemTD& a = runs[i - 1]->item;
    const PageRunItemTD& b = runs[i]->item;
    ASSERT_TRUE(a.originY > b.originY || (a.originY == b.originY && a.originX < b.originX)) << "run " << i;
  }
}

}  // namespace
