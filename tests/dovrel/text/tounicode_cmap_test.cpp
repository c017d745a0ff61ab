// ToUnicode CMaps parsed into a font's entries: bfchar and bfrange forms,
// sorting, empty blocks, counts the stream does not hold, bounded ranges.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>

#include "text/cid_font_reader.h"
#include "text/font_types.h"

namespace {

std::vector<ToUnicodeEntryTD> Parse(const std::string& text) {
  FontTD font;
  EXPECT_EQ(ParseToUnicodeCMap(&font, static_cast<int32_t>(text.size()),
                               reinterpret_cast<const uint8_t*>(text.data())),
            Status::kOk);
  return font.toUnicode;
}

std::vector<uint16_t> Codes(const std::vector<ToUnicodeEntryTD>& entries) {
  std::vector<uint16_t> codes;
  for (const ToUnicodeEntryTD& e : entries) codes.push_back(e.sourceCode);
  return codes;
}

TEST(ToUnicodeCMap, BfcharEntries) {
  auto e = Parse("/CIDInit /ProcSet findresource begin\n2 beginbfchar\n<0003> <0020>\n<0024> <00410042>\nendbfchar\nendcmap");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].sourceCode, 0x0003);
  EXPECT_EQ(e[0].count, 1);
  EXPECT_EQ(e[0].sourceDigits, 4);
  EXPECT_EQ(e[0].destinations, std::vector<uint32_t>({0x20}));
  EXPECT_EQ(e[1].sourceCode, 0x0024);
  EXPECT_EQ(e[1].firstDestination, 0x41u);
  EXPECT_EQ(e[1].destinations, std::vector<uint32_t>({0x41, 0x42}));
  // An empty destination is one 0; an empty source counts four digits; a
  // tail shorter than four digits is a value of its own.
  auto odd = Parse("2 beginbfchar <20> <> <> <004101> endbfchar");
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[0].sourceDigits, 4);
  EXPECT_EQ(odd[0].destinations, std::vector<uint32_t>({0x41, 0x01}));
  EXPECT_EQ(odd[1].sourceDigits, 2);
  EXPECT_EQ(odd[1].destinations, std::vector<uint32_t>({0}));
}

TEST(ToUnicodeCMap, BfrangeEntries) {
  auto e = Parse(
      "3 beginbfrange\n<0041> <0043> <0061>\n<0010> <0012> [<0020> <0021> <0022>]\n<0050> <004F> <0030>\n"
      "endbfrange\n1 beginbfrange <0100> <0101> <D835DC00> endbfrange");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(Codes(e), std::vector<uint16_t>({0x10, 0x41, 0x50, 0x100}));
  EXPECT_EQ(e[0].count, 3);
  EXPECT_EQ(e[0].arrayFlag, 1);
  EXPECT_EQ(e[0].destinations, std::vector<uint32_t>({0x20, 0x21, 0x22}));
  EXPECT_EQ(e[1].count, 3);
  EXPECT_EQ(e[1].firstDestination, 0x61u);
  EXPECT_EQ(e[1].arrayFlag, 0);
  EXPECT_TRUE(e[1].destinations.empty());
  EXPECT_EQ(e[2].count, 0);  // high below low
  EXPECT_EQ(e[3].firstDestination, 0xD835DC00u);  // a single destination keeps 32 bits
}

TEST(ToUnicodeCMap, SortedWhateverHappens) {
  EXPECT_EQ(Codes(Parse("3 beginbfchar <30> <41> <10> <42> <20> <43> endbfchar")),
            std::vector<uint16_t>({0x10, 0x20, 0x30}));
  // Cut off inside a block: what was read is still sorted.
  EXPECT_EQ(Codes(Parse("3 beginbfchar <30> <41> <10> <42> <20>")), std::vector<uint16_t>({0x10, 0x30}));
}

TEST(ToUnicodeCMap, EmptyBlocksAndCountsTheStreamDoesNotHold) {
  // A block whose count is 0 or less (or that has none) ends the map; what
  // came before stays, sorted.
  const std::pair<const char*, std::vector<uint16_t>> ends[] = {
      {"0 beginbfchar endbfchar 1 beginbfchar <41> <61> endbfchar", {}},
      {"0 beginbfrange\nendbfrange\n1 beginbfrange <41> <42> <61> endbfrange", {}},
      {"2 beginbfchar <30> <61> <20> <62> endbfchar -1 beginbfrange <41> <42> <61> endbfrange", {0x20, 0x30}},
      {"1 beginbfchar <30> <61> endbfchar 0 beginbfchar <41> <61> endbfchar", {0x30}},
      {"beginbfchar <41> <61> endbfchar 1 beginbfchar <42> <62> endbfchar", {}},
  };
  for (const auto& [text, codes] : ends) EXPECT_EQ(Codes(Parse(text)), codes) << text;
  // A count larger than the block: the block ends at its end keyword and
  // the next block's entries stay its own.
  auto e = Parse("100 beginbfchar <01> <41> endbfchar 1 beginbfrange <02> <03> <42> endbfrange");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].count, 1);
  EXPECT_EQ(e[1].count, 2);
  // A count too small leaves the rest of the block unread.
  EXPECT_EQ(Codes(Parse("1 beginbfchar <01> <41> <02> <42> endbfchar")), std::vector<uint16_t>({0x01}));
  // Huge and negative counts.
  EXPECT_EQ(Parse("2147483647 beginbfchar <01> <41> endbfchar").size(), 1u);
  EXPECT_EQ(Parse("-5 beginbfchar <01> <41> endbfchar").size(), 0u);
}

TEST(ToUnicodeCMap, RangesAreBounded) {
  // More than 65,536 codes: refused; the block reads on.
  auto e = Parse("2 beginbfrange <00000000> <00010000> <0041> <0001> <0002> <0061> endbfrange");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].sourceCode, 1);
  // Exactly 65,536 codes is the whole code space.
  e = Parse("1 beginbfrange <0000> <FFFF> <0000> endbfrange");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].count, 65536);
  // A range never wraps past 0xFFFF.
  e = Parse("1 beginbfrange <FFF0> <0001000F> <0041> endbfrange");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].sourceCode, 0xFFF0);
  EXPECT_EQ(e[0].count, 16);
  // An array holds at most one value per code of its range.
  e = Parse("1 beginbfrange <10> <11> [<41> <42> <43> <44>] endbfrange");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].destinations.size(), 2u);
}

TEST(ToUnicodeCMap, DamagedTextEndsQuietly) {
  for (const char* text : {"1 beginbfrange <10> <11> [<41> <42>", "1 beginbfrange <10>", "1 beginbfchar <", "(((",
                           "1 beginbfrange <10> <11> /name endbfrange", "<<<<>>>> endcmap"}) {
    EXPECT_NO_FATAL_FAILURE(Parse(text)) << text;
  }
  FontTD font;
  EXPECT_EQ(ParseToUnicodeCMap(&font, 0, nullptr), Status::kOk);
  EXPECT_TRUE(font.toUnicode.empty());
}

}  // namespace
