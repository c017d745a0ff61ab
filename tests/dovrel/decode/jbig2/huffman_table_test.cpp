#include "decode/jbig2/huffman_table.h"

#include <gtest/gtest.h>

#include <string>

#include "decode/jbig2/jbig2_result.h"
#include "jbig2_bits.h"

namespace jbig2 {
namespace {

using jbig2test::BitWriter;

struct Decoded {
  bool inBand = false;
  int64_t value = 0;
};

Decoded DecodeOne(int table, const std::string& bits) {
  const std::string data = BitWriter().Bits(bits).Data();
  CJbig2BitReader reader(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int64_t>(data.size()));
  Decoded d;
  d.inBand = DecodeHuffman(reader, StandardTable(table), &d.value);
  return d;
}

TEST(Jbig2HuffmanTable, StandardTablesDecodeTheirLines) {
  struct Case {
    int table;
    const char* bits;
    bool inBand;
    int64_t value;
  };
  const Case cases[] = {
      {1, "0 0101", true, 5},                    // 0 + 4 range bits
      {1, "10 11111111", true, 16 + 255},        // second line
      {2, "111111", false, 0},                   // out-of-band
      {2, "111110 00000000000000000000000000000011", true, 75 + 3},  // upper range
      {2, "1110 101", true, 3 + 5},
      {3, "11111111 00000000000000000000000000000001", true, -257 - 1},  // lower range
      {11, "1111110 000011", true, 77 + 3},      // 7-bit line, read upward
      {11, "0", true, 1},
      {14, "110", true, 1},
      {14, "111", true, 2},
      {14, "0", true, 0},
      {14, "100", true, -2},
      {6, "00 0000101", true, 5},
      {8, "01", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("B.") + std::to_string(c.table) + " " + c.bits);
    const Decoded d = DecodeOne(c.table, c.bits);
    EXPECT_EQ(d.inBand, c.inBand);
    if (c.inBand) {
      EXPECT_EQ(d.value, c.value);
    }
  }
}

// A tables segment of HTLOW 0, HTHIGH 8, HTPS 2, HTRS 3 and one line of
// PREFLEN 1, RANGELEN 3 gives that line and the two range lines.
TEST(Jbig2HuffmanTable, TablesSegmentLines) {
  std::string data("\x22\0\0\0\0\0\0\0\x08", 9);
  data += BitWriter().Bits("01 011").Bits("10").Bits("10").Data();
  const Jbig2TableSpecTD spec = ReadTableSpec(reinterpret_cast<const uint8_t*>(data.data()),
                                              static_cast<int64_t>(data.size()));
  ASSERT_EQ(spec.lines.size(), 3u);
  EXPECT_EQ(spec.lines[0].PREFLEN, 1);
  EXPECT_EQ(spec.lines[0].RANGELEN, 3);
  EXPECT_EQ(spec.lines[0].RANGELOW, 0);
  EXPECT_EQ(spec.lines[1].RANGELEN, 32);
  EXPECT_EQ(spec.lines[1].RANGELOW, -1);
  EXPECT_EQ(spec.lines[2].RANGELOW, 8);
  CJbig2HuffmanTable table;
  table.Build(spec);
  const std::string bits = BitWriter().Bits("0 110").Data();
  CJbig2BitReader reader(reinterpret_cast<const uint8_t*>(bits.data()), static_cast<int64_t>(bits.size()));
  int64_t value = 0;
  ASSERT_TRUE(DecodeHuffman(reader, table, &value));
  EXPECT_EQ(value, 6);
}

// Tables that cannot be a lookup are refused when built; a table whose lines
// fail to fill the data's bits is refused when read.
TEST(Jbig2HuffmanTable, RefusesTablesItCannotHold) {
  auto buildFails = [](const Jbig2TableSpecTD& spec) {
    CJbig2HuffmanTable table;
    try {
      table.Build(spec);
    } catch (const Jbig2Error& e) {
      return e.code == JBIG2_ERR_DATA;
    }
    return false;
  };
  Jbig2TableSpecTD overfull;
  overfull.rangeLines = false;
  overfull.lines = {{1, 0, 0}, {1, 0, 1}, {1, 0, 2}};
  EXPECT_TRUE(buildFails(overfull));
  Jbig2TableSpecTD longPrefix;
  longPrefix.rangeLines = false;
  longPrefix.lines = {{17, 0, 0}};
  EXPECT_TRUE(buildFails(longPrefix));
  Jbig2TableSpecTD noCode;
  noCode.rangeLines = false;
  noCode.lines = {{0, 0, 0}, {0, 0, 1}};
  EXPECT_TRUE(buildFails(noCode));
  // HTRS 8 with range 255: more lines than nine bytes can hold are never read.
  const std::string huge("\x70\x80\0\0\0\x7F\xFF\xFF\xFF", 9);
  EXPECT_THROW(ReadTableSpec(reinterpret_cast<const uint8_t*>(huge.data()), static_cast<int64_t>(huge.size())),
               Jbig2Error);
}

}  // namespace
}  // namespace jbig2
