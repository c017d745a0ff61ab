// Whole streams of symbol dictionaries and text regions, made by the test
// writer in every coding the writer knows, decoded into their page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "decode/codec_buffer.h"
#include "decode/jbig2/jbig2_decoder.h"
#include "support/cpu_limited_child.h"
#include "support/jbig2_writer.h"

namespace {

using testkit::Jbig2Image;
using testkit::Jbig2NewSymbol;
using testkit::Jbig2Segment;
using testkit::Jbig2TextInstance;

struct Decoded {
  int rc = -1;
  std::string page;
};

Decoded DecodeStream(const std::string& data) {
  unsigned char* block = nullptr;
  int64_t length = 0;
  Decoded d;
  d.rc = DecodeJbig2(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int64_t>(data.size()), &block,
                     &length);
  d.page.assign(reinterpret_cast<char*>(block), static_cast<size_t>(length));
  std::free(block);
  return d;
}

// Symbols for Huffman classes: heights grow from class to class, widths within one.
std::vector<Jbig2Image> Glyphs() {
  return {Jbig2Image::Random(4, 5, 1), Jbig2Image::Random(7, 5, 2), Jbig2Image::Random(3, 8, 3),
          Jbig2Image::Random(9, 8, 4)};
}

// A refined look of a glyph: two pixels changed, one row and column more.
Jbig2Image Reworked(const Jbig2Image& g) {
  Jbig2Image r(g.width + 1, g.height + 1);
  for (int y = 0; y < g.height; ++y)
    for (int x = 0; x < g.width; ++x) r.Set(x, y, g.Get(x, y));
  r.Set(0, 0, 1 - g.Get(0, 0));
  r.Set(g.width, g.height, 1);
  return r;
}

void Draw(Jbig2Image& page, const Jbig2Image& symbol, int x, int y) {
  for (int r = 0; r < symbol.height; ++r)
    for (int c = 0; c < symbol.width; ++c)
      if (symbol.Get(c, r)) page.Set(x + c, y + r);
}

struct Coding {
  const char* name;
  testkit::Jbig2SymbolDictOptions dict;
  bool textHuffman;
  int logStrips;
  bool refine;
};

std::vector<Coding> Codings() {
  std::vector<Coding> list;
  testkit::Jbig2SymbolDictOptions arith;
  testkit::Jbig2SymbolDictOptions arith2;
  arith2.templ = 2;
  testkit::Jbig2SymbolDictOptions mmr;
  mmr.huffman = true;
  testkit::Jbig2SymbolDictOptions raw;
  raw.huffman = true;
  raw.uncompressed = true;
  list.push_back({"arithmetic", arith, false, 0, false});
  list.push_back({"arithmetic template 2, four strips, refined", arith2, false, 2, true});
  list.push_back({"MMR classes, Huffman text", mmr, true, 0, false});
  list.push_back({"raw classes, Huffman text in four strips, refined", raw, true, 2, true});
  list.push_back({"arithmetic symbols, Huffman text refined", arith, true, 1, true});
  return list;
}

// Instances in rows that share strips when strips are 2 or 4 high, S going
// back within a strip, one over the region's right edge, one refined (when
// the region refines) and glyphs placed twice.
TEST(Jbig2SymbolPage, EveryCodingDrawsItsInstances) {
  const std::vector<Jbig2Image> glyphs = Glyphs();
  std::vector<Jbig2NewSymbol> news;
  for (const Jbig2Image& g : glyphs) news.push_back({g});
  const Jbig2Image reworked = Reworked(glyphs[2]);
  for (const Coding& c : Codings()) {
    SCOPED_TRACE(c.name);
    std::vector<Jbig2TextInstance> instances = {{3, 14, 0}, {0, 1, 1}, {1, 6, 2}, {2, 2, 9},
                                                {0, 30, 11}, {2, 9, 12}, {1, 37, 20}};
    if (c.refine) {
      instances[5].refined = &reworked;
      instances[5].rdx = 1;
      instances[5].rdy = -1;
    }
    testkit::Jbig2TextOptions t;
    t.huffman = c.textHuffman;
    t.logStrips = c.logStrips;
    t.refine = c.refine;
    Jbig2Image expected(40, 24);
    for (const Jbig2TextInstance& in : instances)
      Draw(expected, in.refined ? *in.refined : glyphs[static_cast<size_t>(in.id)], static_cast<int>(in.s),
           static_cast<int>(in.t));
    const std::string data =
        Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(40, 24)) +
        Jbig2Segment(1, 0, {}, 1, testkit::Jbig2SymbolDictionary({}, news, c.dict)) +
        Jbig2Segment(2, 6, {1}, 1,
                     testkit::Jbig2RegionInfo(40, 24, 0, 0, 0) + testkit::Jbig2TextRegion(glyphs, instances, t));
    const Decoded d = DecodeStream(data);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.page, expected.Packed());
  }
}

// A dictionary of refinements of an earlier one's symbols (and of its own
// new ones), exporting one input symbol and one new: the text region sees
// exactly those two, in that order.
TEST(Jbig2SymbolPage, RefinedSymbolsAndExportedInputs) {
  const std::vector<Jbig2Image> glyphs = Glyphs();
  std::vector<Jbig2NewSymbol> base = {{glyphs[0]}, {glyphs[1]}};
  const Jbig2Image first = Reworked(glyphs[1]);
  const Jbig2Image second = Reworked(first);
  for (const bool huffman : {false, true}) {
    SCOPED_TRACE(huffman ? "Huffman" : "arithmetic");
    testkit::Jbig2SymbolDictOptions refagg;
    refagg.huffman = huffman;
    refagg.refagg = true;
    refagg.exported = {true, false, false, true};
    // New symbol 3 refines new symbol 2, moved one column right.
    const std::vector<Jbig2NewSymbol> refined = {{first, 1, 0, 0}, {second, 2, 1, 0}};
    testkit::Jbig2SymbolDictOptions plain;
    plain.huffman = huffman;
    const std::vector<Jbig2Image> seen = {glyphs[0], second};
    const std::vector<Jbig2TextInstance> instances = {{1, 2, 3}, {0, 15, 4}};
    Jbig2Image expected(30, 14);
    Draw(expected, second, 2, 3);
    Draw(expected, glyphs[0], 15, 4);
    testkit::Jbig2TextOptions t;
    t.huffman = huffman;
    const std::string data =
        Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(30, 14)) +
        Jbig2Segment(1, 0, {}, 1, testkit::Jbig2SymbolDictionary({}, base, plain)) +
        Jbig2Segment(2, 0, {1}, 1, testkit::Jbig2SymbolDictionary({glyphs[0], glyphs[1]}, refined, refagg)) +
        Jbig2Segment(3, 6, {2}, 1,
                     testkit::Jbig2RegionInfo(30, 14, 0, 0, 0) + testkit::Jbig2TextRegion(seen, instances, t));
    const Decoded d = DecodeStream(data);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.page, expected.Packed());
  }
}

struct LowLimit {
  int32_t saved = SetCodecOutputLimit(1024 * 1024);
  ~LowLimit() { SetCodecOutputLimit(saved); }
};

// A large symbol placed over itself again and again asks for far more work
// than the output limit allows: refused, where a few placements draw.
TEST(Jbig2SymbolPage, PlacementWorkIsBounded) {
  const LowLimit limit;
  Jbig2Image big(400, 400);
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 400; ++x) big.Set(x, y);
  const std::string dict = testkit::Jbig2SymbolDictionary({}, {{big}}, {});
  for (const int count : {4, 2000}) {
    const std::vector<Jbig2TextInstance> placed(static_cast<size_t>(count), Jbig2TextInstance{0, 0, 0});
    const std::string data = Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(400, 400)) +
                             Jbig2Segment(1, 0, {}, 1, dict) +
                             Jbig2Segment(2, 6, {1}, 1,
                                          testkit::Jbig2RegionInfo(400, 400, 0, 0, 0) +
                                              testkit::Jbig2TextRegion({big}, placed, {}));
    EXPECT_EQ(DecodeStream(data).rc, count == 4 ? 0 : 1) << count << " placements";
  }
}

// The same for a halftone grid whose cells all land on one spot.
TEST(Jbig2SymbolPage, HalftoneWorkIsBounded) {
  const LowLimit limit;
  Jbig2Image pattern(200, 200);
  for (const int cells : {4, 4000}) {
    testkit::Jbig2HalftoneOptions o;
    o.mmr = true;
    o.gridWidth = cells;
    o.gridHeight = 1;
    o.rx = 0;
    const std::vector<uint32_t> gray(static_cast<size_t>(cells), 1);
    const std::string data =
        Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(200, 200)) +
        Jbig2Segment(1, 16, {}, 1, testkit::Jbig2PatternDictionary({pattern, pattern}, 0, true)) +
        Jbig2Segment(2, 22, {1}, 1,
                     testkit::Jbig2RegionInfo(200, 200, 0, 0, 0) +
                         testkit::Jbig2HalftoneRegion(gray, 2, 200, 200, 200, 200, o));
    EXPECT_EQ(DecodeStream(data).rc, cells == 4 ? 0 : 1) << cells << " cells";
  }
}

// A refinement region as wide as the output limit allows, with no region
// to refine: the page's rectangle it would refine is refused as work before
// any bitmap is made, so decoding it again and again costs nothing.
TEST(Jbig2SymbolPage, RegionBitmapsCountAgainstTheWork) {
  const std::string data = Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(1, 1)) +
                           Jbig2Segment(1, 42, {}, 1,
                                        testkit::Jbig2RegionInfo(0x7FFFFFFF, 1, 0, 0, 0) + std::string("\x01\xFF\xAC"));
  constexpr int kDecodes = 40;  // each one cleared 256 MiB before
  const testkit::ChildOutcome o = testkit::RunCpuLimited(3, [&] {
    for (int i = 0; i < kDecodes; ++i)
      if (DecodeStream(data).rc != 1) return 2;
    return 0;
  });
  EXPECT_TRUE(o.exited) << o.Describe();
  EXPECT_EQ(o.code, 0) << o.Describe();
}

}  // namespace
