// Symbol dictionaries and text regions with Huffman coding, from hand-made
// bits (jbig2_bits.h) with the codes of T.88's standard tables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "decode/jbig2/jbig2_result.h"
#include "decode/jbig2/symbol_dictionary.h"
#include "decode/jbig2/text_region.h"
#include "jbig2_bits.h"
#include "support/jbig2_writer.h"

namespace jbig2 {
namespace {

using jbig2test::BitWriter;
using testkit::Jbig2Be16;
using testkit::Jbig2Be32;

CJbig2SymbolList Symbols(int count, int w, int h) {
  CJbig2SymbolList list;
  for (int i = 0; i < count; ++i) list.push_back(std::make_shared<const CJbig2Bitmap>(w, h, 1));
  return list;
}

// A Huffman dictionary with the standard tables B.4 (DH), B.2 (DW), B.1 (BMSIZE).
std::string HuffmanDictionary(uint32_t exported, uint32_t added, const std::string& body) {
  return Jbig2Be16(0x0001) + Jbig2Be32(exported) + Jbig2Be32(added) + body;
}

struct DictResult {
  CJbig2SymbolList symbols;
  int64_t position = 0;
  int error = 0;
};

DictResult ReadDict(const std::string& data, const CJbig2SymbolList& input) {
  CJbig2DataView view(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
  DictResult r;
  try {
    r.symbols = ReadSymbolDictionary(view, input, {}, int64_t{1} << 30);
  } catch (const Jbig2Error& e) {
    r.error = e.code;
  }
  r.position = view.Position();
  return r;
}

// One height class of height 2 with widths 1 and 2, cut from an uncompressed
// collective bitmap (BMSIZE 0) of rows 101 and 011.
std::string TwoSymbolClass() {
  return BitWriter().Bits("10").Bits("10").Bits("10").Bits("111111").Bits("0 0000").Align().Data() +
         std::string("\xA0\x60", 2);
}

TEST(Jbig2SymbolDictionary, ExportRunsPickTheNewSymbols) {
  // Runs 3 (not exported) and 2 (exported) over three input and two new symbols.
  const std::string runs = BitWriter().Bits("0 0011").Bits("0 0010").Data();
  const DictResult r = ReadDict(HuffmanDictionary(2, 2, TwoSymbolClass() + runs), Symbols(3, 4, 4));
  ASSERT_EQ(r.error, 0);
  ASSERT_EQ(r.symbols.size(), 2u);
  const CJbig2Bitmap& a = *r.symbols[0];
  const CJbig2Bitmap& b = *r.symbols[1];
  EXPECT_EQ(a.Width(), 1);
  EXPECT_EQ(a.Height(), 2);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(a.GetPixel(0, 0), 1);
  EXPECT_EQ(a.GetPixel(0, 1), 0);
  EXPECT_EQ(b.GetPixel(0, 0), 0);
  EXPECT_EQ(b.GetPixel(1, 0), 1);
  EXPECT_EQ(b.GetPixel(0, 1), 1);
  EXPECT_EQ(b.GetPixel(1, 1), 1);
}

TEST(Jbig2SymbolDictionary, NoExportedSymbolsReadNoRun) {
  const std::string data = HuffmanDictionary(0, 2, TwoSymbolClass());
  const DictResult r = ReadDict(data, {});
  ASSERT_EQ(r.error, 0);
  EXPECT_TRUE(r.symbols.empty());
  EXPECT_EQ(r.position, static_cast<int64_t>(data.size()));
}

// A class whose first DW is out-of-band holds no symbol but raises HCHEIGHT.
TEST(Jbig2SymbolDictionary, EmptyHeightClassRaisesTheHeight) {
  const std::string body = BitWriter().Bits("0").Bits("111111").Bits("0 0000").Align().Data() +
                           BitWriter().Bits("0").Bits("110").Bits("111111").Bits("0 0000").Align().Data() +
                           std::string("\xC0\x40", 2) + BitWriter().Bits("0 0000").Bits("0 0001").Data();
  const DictResult r = ReadDict(HuffmanDictionary(1, 1, body), {});
  ASSERT_EQ(r.error, 0);
  ASSERT_EQ(r.symbols.size(), 1u);
  EXPECT_EQ(r.symbols[0]->Width(), 2);
  EXPECT_EQ(r.symbols[0]->Height(), 2);
  EXPECT_EQ(r.symbols[0]->GetPixel(1, 1), 1);
  EXPECT_EQ(r.symbols[0]->GetPixel(0, 1), 0);
}

TEST(Jbig2SymbolDictionary, RefusesWhatTheDataCannotHold) {
  struct Case {
    const char* what;
    std::string data;
  };
  const Case cases[] = {
      {"more new symbols than bits", HuffmanDictionary(0, 1000, "\x00")},
      {"more exported than known", HuffmanDictionary(3, 2, TwoSymbolClass() + "\x00\x00")},
      {"a run past the known symbols", HuffmanDictionary(2, 2, TwoSymbolClass() + BitWriter().Bits("0 0111").Data())},
      {"contexts of an earlier dictionary", Jbig2Be16(0x0100) + std::string(8, '\0') + Jbig2Be32(0) + Jbig2Be32(0)},
      {"DH table choice 2", Jbig2Be16(0x0009) + Jbig2Be32(0) + Jbig2Be32(0)},
      {"DW table choice 2", Jbig2Be16(0x0021) + Jbig2Be32(0) + Jbig2Be32(0)},
      {"custom DH without a table", Jbig2Be16(0x000D) + Jbig2Be32(0) + Jbig2Be32(0)},
      {"a short header", std::string("\x00\x01\x00", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadDict(c.data, {}).error, JBIG2_ERR_DATA) << c.what;
  }
}

// A Huffman text region of 20 x 20 with one 2 x 3 black symbol: the symbol
// ID table gives run code 1 the code 0 and run code 32 the code 1.
struct TextCase {
  int refcorner;
  bool transposed;
  int x, y;  // expected top-left corner of the instance
};

std::string TextRegion(uint16_t flags, uint32_t instances, const std::string& bits) {
  return testkit::Jbig2RegionInfo(20, 20, 0, 0, 0) + Jbig2Be16(flags) + Jbig2Be16(0) + Jbig2Be32(instances) + bits;
}

std::string IdTable(bool runCode32First = false) {
  BitWriter w;
  for (int i = 0; i < 35; ++i) w.Number(i == 1 || i == 32 ? 1 : 0, 4);
  w.Bits(runCode32First ? "1 00" : "0");  // the one symbol's code length, 1
  return w.Align().Data();
}

struct TextResult {
  CJbig2Region region;
  int error = 0;
};

TextResult ReadText(const std::string& data, const CJbig2SymbolList& symbols) {
  CJbig2DataView view(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
  TextResult r;
  try {
    r.region = ReadTextRegion(view, symbols, {});
  } catch (const Jbig2Error& e) {
    r.error = e.code;
  }
  return r;
}

// Top-left black pixel of a region, (-1, -1) when white.
std::pair<int, int> TopLeft(const CJbig2Bitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y) != 0) {
        int left = x;
        for (int yy = y; yy < b.Height(); ++yy)
          for (int xx = 0; xx < left; ++xx)
            if (b.GetPixel(xx, yy) != 0) left = xx;
        return {left, y};
      }
  return {-1, -1};
}

// Four strips: DT 1 then 2 (STRIPT 4), FS 5, CURT in two bits (3), so
// S = 5 and T = 7; each corner puts its reference pixel there, transposed
// at (T, S), and moves CURS before placing as T.88 says.
TEST(Jbig2TextRegion, ReferenceCornersAndTransposition) {
  const std::string bits = IdTable() + BitWriter().Bits("0").Bits("10 0").Bits("00 0000101").Bits("11").Bits("0")
                                           .Bits("01").Data();
  const TextCase cases[] = {
      {REFCORNER_TOPLEFT, false, 5, 7},     {REFCORNER_TOPRIGHT, false, 5, 7},
      {REFCORNER_BOTTOMLEFT, false, 5, 5},  {REFCORNER_BOTTOMRIGHT, false, 5, 5},
      {REFCORNER_TOPLEFT, true, 7, 5},      {REFCORNER_TOPRIGHT, true, 6, 5},
      {REFCORNER_BOTTOMLEFT, true, 7, 5},   {REFCORNER_BOTTOMRIGHT, true, 6, 5},
  };
  const CJbig2SymbolList symbol = Symbols(1, 2, 3);
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.refcorner) + (c.transposed ? " transposed" : ""));
    const uint16_t flags = static_cast<uint16_t>(0x0001 | (2 << 2) | (c.refcorner << 4) | (c.transposed ? 0x40 : 0));
    const TextResult r = ReadText(TextRegion(flags, 1, bits), symbol);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(TopLeft(r.region.bitmap), std::make_pair(c.x, c.y));
  }
  // The placement itself: the reference-corner pixel lies at (T, S) when transposed.
  int64_t x = 0;
  int64_t y = 0;
  PlaceInstance(REFCORNER_BOTTOMLEFT, true, 10, 20, 4, 6, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int64_t{20}, int64_t{5}));
  PlaceInstance(REFCORNER_BOTTOMRIGHT, true, 10, 20, 4, 6, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int64_t{17}, int64_t{5}));
  PlaceInstance(REFCORNER_TOPRIGHT, true, 10, 20, 4, 6, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(int64_t{17}, int64_t{10}));
}

// One strip (no CURT bits), SBDSOFFSET bits 10000: the second instance lands
// 16 columns left of where IDS 0 would put it.
TEST(Jbig2TextRegion, DsOffsetOfMinusSixteen) {
  const std::string bits = IdTable() + BitWriter().Bits("0").Bits("0").Bits("00 0010100").Bits("0")
                                           .Bits("00 0").Bits("0").Bits("01").Data();
  const uint16_t flags = static_cast<uint16_t>(0x0001 | (REFCORNER_TOPLEFT << 4) | (0x10 << 10));
  const TextResult r = ReadText(TextRegion(flags, 2, bits), Symbols(1, 2, 3));
  ASSERT_EQ(r.error, 0);
  // First at S 20 (clipped away: the region is 20 wide), then 20 + 1 + 0 - 16 = 5.
  EXPECT_EQ(TopLeft(r.region.bitmap), std::make_pair(5, 0));
  EXPECT_EQ(r.region.bitmap.GetPixel(6, 2), 1);
  EXPECT_EQ(r.region.bitmap.GetPixel(7, 0), 0);
}

TEST(Jbig2TextRegion, RefusesBadData) {
  const CJbig2SymbolList symbol = Symbols(1, 2, 3);
  // A symbol-ID run code 32 (repeat the previous length) with no length before it.
  EXPECT_EQ(ReadText(TextRegion(0x0001, 1, IdTable(true) + std::string(4, '\0')), symbol).error, JBIG2_ERR_DATA);
  // More instances than the data has bits.
  EXPECT_EQ(ReadText(TextRegion(0x0001, 100000, IdTable()), symbol).error, JBIG2_ERR_DATA);
  // An FS table choice of 2 does not exist.
  std::string badChoice = testkit::Jbig2RegionInfo(20, 20, 0, 0, 0) + Jbig2Be16(0x0001) + Jbig2Be16(0x0002) +
                          Jbig2Be32(1) + IdTable();
  EXPECT_EQ(ReadText(badChoice, symbol).error, JBIG2_ERR_DATA);
  // A short header.
  EXPECT_EQ(ReadText(std::string(10, '\0'), symbol).error, JBIG2_ERR_DATA);
}

}  // namespace
}  // namespace jbig2
