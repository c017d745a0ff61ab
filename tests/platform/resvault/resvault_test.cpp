// Predefined CMaps from poppler-data and the CMap parser (embedded streams).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "resvault/resvault.h"

namespace {

// Loads in the constructor and keeps the return code, since a constructor cannot return it. Tests
// check result for 0 before they rely on the handle.
struct LoadedCMap {
  PredefinedCMapTD block{};
  int result = -1;
  explicit LoadedCMap(const char* name) { result = Resvault_LoadCMap(name, 8, &block, 1); }
};

// The byte length is part of the code: the same number with another length is a different code. An
// expected cid of 0 stands for a code without a mapping.
struct CodeCase {
  const char* cmap;
  uint32_t code;
  int32_t length;
  uint32_t cid;
};

TEST(Resvault, CodesMapToTheCidsOfTheFiles) {
  // Neighbouring codes need not share a range: counting on from 0x20 at 231 would give 0x7E the
  // CID 325, but it has its own, 631. Four-byte codes pack the surrogates high first: 0xD855DD5B
  // is D855 DD5B, U+2555B.
  const CodeCase cases[] = {
      {"Identity-H", 0x1234, 2, 0x1234},
      {"Identity-V", 0x0041, 2, 0x41},
      {"Identity-H", 0x12, 1, 0},       // first byte alone
      {"90ms-RKSJ-H", 0x20, 1, 231},
      {"90ms-RKSJ-H", 0x7E, 1, 631},
      {"90ms-RKSJ-H", 0x00, 1, 231},    // notdef range
      {"90ms-RKSJ-H", 0xA1, 1, 327},    // half-width katakana range from 326
      {"90ms-RKSJ-H", 0x8140, 2, 633},
      {"90ms-RKSJ-H", 0x88A0, 2, 1126},
      {"90ms-RKSJ-H", 0x81, 1, 0},      // lead byte alone
      {"90ms-RKSJ-H", 0x88, 1, 0},
      {"90msp-RKSJ-H", 0x20, 1, 1},
      {"90msp-RKSJ-V", 0x8141, 2, 7887}, // its own vertical forms
      {"90msp-RKSJ-V", 0x20, 1, 1},      // from 90msp-RKSJ-H through usecmap
      {"90msp-RKSJ-V", 0x8140, 2, 633},
      {"UniJIS-UCS2-H", 0x3042, 2, 843},
      {"UniJIS-UCS2-H", 0x30, 1, 0},     // UCS-2 codes are two bytes
      {"UniJIS-UCS2-HW-V", 0x3041, 2, 7918}, // its vertical form
      {"UniJIS-UCS2-HW-V", 0x4E00, 2, 1200}, // from UniJIS-UCS2-H
      // The UTF-16 CMaps of every collection, a surrogate pair four bytes.
      {"UniGB-UTF16-H", 0x4E00, 2, 4162},
      {"UniGB-UTF16-V", 0x4E00, 2, 4162},
      {"UniCNS-UTF16-H", 0x80E1, 2, 2017},
      {"UniCNS-UTF16-H", 0xD855DD5B, 4, 14975},
      {"UniCNS-UTF16-V", 0x80E1, 2, 2017},
      {"UniKS-UTF16-H", 0xAC01, 2, 1087},
      {"UniKS-UTF16-V", 0x4E00, 2, 6460},
  };
  for (const CodeCase& c : cases) {
    LoadedCMap loaded(c.cmap);
    // ASSERT, because without a loaded CMap the lookup below would say nothing about the mapping.
    ASSERT_EQ(loaded.result, 0) << c.cmap;
    EXPECT_EQ(Resvault_CodeToCid(loaded.block.handle, c.code, c.length), c.cid) << c.cmap << " " << std::hex << c.code;
  }
}

TEST(Resvault, BlockCarriesRegistryAndWritingMode) {
  LoadedCMap h("90ms-RKSJ-H"), v("90msp-RKSJ-V"), idv("Identity-V");
  EXPECT_STREQ(h.block.registry, "Adobe");
  EXPECT_EQ(h.block.writingMode, 0);
  EXPECT_EQ(v.block.writingMode, 1);
  EXPECT_EQ(idv.block.writingMode, 1);
  EXPECT_STREQ(idv.block.registry, "Adobe");
  // One cache per name: a second load gives the same handle.
  LoadedCMap again("90ms-RKSJ-H");
  EXPECT_EQ(again.block.handle, h.block.handle);
}

// Without a length argument the value decides: 0x81 fits one byte and is then a lead byte alone,
// CID 0, while 0x8140 is taken as two bytes.
TEST(Resvault, DefaultLengthTakesShortCodesAsOneByte) {
  LoadedCMap loaded("90ms-RKSJ-H");
  EXPECT_EQ(Resvault_CodeToCid(loaded.block.handle, 0x81), 0u);
  EXPECT_EQ(Resvault_CodeToCid(loaded.block.handle, 0x8140), 633u);
  // Handle 0 belongs to no loaded CMap and answers like an unmapped code.
  EXPECT_EQ(Resvault_CodeToCid(0, 0x8140), 0u);
}

TEST(Resvault, OnlyTableNamesAreLoaded) {
  // Files that exist in the folder but are not predefined CMaps of the
  // table, paths, and names of the wrong case are all refused.
  for (const char* name : {"Adobe-Japan1-UCS2", "../Adobe-Japan1/H", "/usr/share/poppler/cMap/Adobe-Japan1/H",
                           "identity-h", "", "Unknown-Cmap", "UniJIS-UTF32-H"}) {
    // A fresh zeroed block for each name, so a handle cannot carry over from an earlier round.
    PredefinedCMapTD block{};
    EXPECT_EQ(Resvault_LoadCMap(name, 1, &block, 1), 1) << name;
    EXPECT_EQ(block.handle, 0u) << name;
  }
  PredefinedCMapTD block{};
  // Null arguments have their own code, 5001, apart from the 1 for a name that is refused.
  EXPECT_EQ(Resvault_LoadCMap(nullptr, 1, &block, 1), 5001);
  EXPECT_EQ(Resvault_LoadCMap("H", 1, nullptr, 1), 5001);
}

// The returned pointer stays null when the parser yields no CMap, so callers check it before use.
// The return code is passed on only if asked for.
std::shared_ptr<const resvault::CMapTD> Parse(const std::string& text, int* result = nullptr) {
  std::shared_ptr<const resvault::CMapTD> cmap;
  int r = Resvault_ParseEmbeddedCMap(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &cmap);
  if (result != nullptr) *result = r;
  return cmap;
}

TEST(ResvaultEmbedded, ParsesRangesCharsNotdefsAndHeader) {
  auto cmap = Parse(
      "%!PS\n/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 1 >> def\n"
      "/CMapName /Test-V def /WMode 1 def\n"
      "2 begincodespacerange <00> <7F> <8000> <FFFF> endcodespacerange\n"
      "1 beginnotdefrange <00> <1F> 3 endnotdefrange\n"
      "2 begincidrange <20> <7E> 100 <8000> <80FF> 500 endcidrange\n"
      "1 begincidchar <8100> 42 endcidchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end\n");
  ASSERT_NE(cmap, nullptr);
  EXPECT_EQ(cmap->registry, "Adobe");
  EXPECT_EQ(cmap->ordering, "Korea1");
  EXPECT_EQ(cmap->supplement, 1);
  EXPECT_EQ(cmap->name, "Test-V");
  EXPECT_EQ(cmap->writingMode, 1);
  // A notdef range gives one CID to its whole span: 0x05 maps to 3, not to 3 + 5.
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x05, 1), 3u);
  // A cid range counts up from its first code: 0x21 is 100 + 1, and 0x80FF below is 500 + 255 =
  // 755.
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x21, 1), 101u);
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x80FF, 2), 755u);
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x8100, 2), 42u);
  // Inside the code space but in no range or char entry, so CID 0.
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x8101, 2), 0u);
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x80, 1), 0u);
  const uint8_t twoByte[] = {0x81, 0x00}, oneByte[] = {0x41}, outside[] = {0x7F + 1};
  int32_t length = 0;
  // Found without the namespace through its argument, which is a resvault::CMapTD.
  EXPECT_TRUE(MatchCodespace(*cmap, twoByte, 2, &length));
  EXPECT_EQ(length, 2);
  EXPECT_TRUE(MatchCodespace(*cmap, oneByte, 1, &length));
  EXPECT_EQ(length, 1);
  // 0x80 is past the one-byte range <00> to <7F> and only begins a two-byte code, for which the
  // second byte is not there.
  EXPECT_FALSE(MatchCodespace(*cmap, outside, 1, &length));
}

TEST(ResvaultEmbedded, UsecmapResolvesOnlyPredefinedNames) {
  auto child = Parse("/90ms-RKSJ-H usecmap 1 begincidchar <8140> 7 endcidchar");
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(resvault::MapCodeToCid(*child, 0x8140, 2), 7u);    // its own entry first
  // The parent maps 0x8140 to 633, so 0x8141 is 634; the child's entry for 0x8140 hides only that
  // one code.
  EXPECT_EQ(resvault::MapCodeToCid(*child, 0x8141, 2), 634u);  // then the parent's
  // The text sets no registry itself; it comes from the parent.
  EXPECT_EQ(child->registry, "Adobe");
  // This name is refused by Resvault_LoadCMap too. The parse still succeeds, just without a
  // parent.
  auto orphan = Parse("/Adobe-Japan1-UCS2 usecmap 1 begincidchar <01> 7 endcidchar");
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->parent, nullptr);
}

TEST(ResvaultEmbedded, DamagedEntriesAreSkipped) {
  int result = -1;
  auto cmap = Parse(
      "3 begincidrange\n"
      "<30> <20> 5\n"              // high below low
      "<0010> <FFFF> 4294967290\n" // last CID beyond 32 bits
      "<41> <0042> 9\n"            // lengths differ
      "<43> <44> 12\n"
      "endcidrange\n"
      "2 begincidchar <45> notanumber <46> 99999999999 <47> 20 endcidchar\n"
      "1 begincidrange <50> <51>",  // cut off
      &result);
  // Damaged entries do not make the parse fail; each is dropped and reading goes on with the next.
  ASSERT_EQ(result, 0);
  // 0x25 lies between the two bounds, so it would be mapped if they were swapped into order.
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x25, 1), 0u);
  // 0x0011 alone would get 4294967291, which still fits 32 bits; CID 0 shows that the whole range
  // is dropped, not cut at the overflow.
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x0011, 2), 0u);
  // 12 + 1, from the intact range that follows the three damaged ones.
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x44, 1), 13u);
  // The two bad values before it do not shift the pairing of codes and CIDs.
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x47, 1), 20u);
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x46, 1), 0u);
  // The text ends before this range's CID, so nothing is added for it.
  EXPECT_EQ(resvault::MapCodeToCid(*cmap, 0x50, 1), 0u);
  int empty = -1;
  // Input without any CMap content gives a null pointer and code 1, unlike the 5001 for null
  // arguments.
  EXPECT_EQ(Parse("%!PS only a comment\n", &empty), nullptr);
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(Resvault_ParseEmbeddedCMap(nullptr, 0, nullptr), 5001);
}

}  // namespace
