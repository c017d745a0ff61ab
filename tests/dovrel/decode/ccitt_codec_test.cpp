// The fax codec through the codec dispatch: decoding cases written out bit
// by bit, the encoder's code words, and round trips of both forms.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccitt_test_util.h"
#include "codec_test_util.h"
#include "decode/ccitt_codes.h"
#include "decode/ccitt_decoder.h"
#include "decode/ccitt_mmr.h"
#include "decode/filter_list.h"

namespace {

using codectest::Bytes;
using codectest::SamePixels;

// Bits written out ("0111 11"); spaces are ignored, the last byte is filled with 0.
Bytes Bits(const std::string& text) {
  Bytes out;
  int used = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (used == 0) out.push_back(0);
    if (c == '1') out.back() = static_cast<uint8_t>(out.back() | (0x80 >> used));
    used = (used + 1) & 7;
  }
  return out;
}

std::string BitText(const Bytes& bytes, size_t count) {
  std::string s;
  for (size_t i = 0; i < count && i / 8 < bytes.size(); ++i) s += ((bytes[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
  return s;
}

FilterParamsTD Fax(int32_t k, int32_t columns, int32_t rows, int32_t flags = 0, bool byteAlign = false) {
  FilterParamsTD p = codectest::Params(FILTER_CCITTFAX);
  p.k = k;
  p.columns = columns;
  p.rows = rows;
  p.flags = flags;
  p.encodedByteAlign = byteAlign ? FILTER_ENCODEDBYTEALIGN_BIT : 0;
  return p;
}

const std::string kEol = "000000000001";
const std::string kEofb = kEol + kEol;
const std::string kAllBlack8 = "001 00110101 000101";  // horizontal: white 0, black 8

TEST(CcittDecodeTest, WrittenOutCases) {
  struct Case {
    const char* name;
    FilterParamsTD params;
    std::string bits;
    Bytes expected;
  };
  const int32_t eol = FILTER_ENDOFLINE_BIT;
  const int32_t noEob = FILTER_ENDOFBLOCK_FALSE_BIT;
  const Case cases[] = {
      {"white 8", Fax(0, 8, 1), "10011", {0xFF}},
      {"white 2 black 2 twice", Fax(0, 8, 1), "0111 11 0111 11", {0xCC}},
      // White 64 + EOL + white 3, black 5: as if the EOL were absent.
      {"EOL inside a white run", Fax(0, 72, 1), "11011" + kEol + "1000 0011",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0}},
      // White 2, black make-up 64 cut by an EOL, then white 14.
      {"EOL ends a black run", Fax(0, 80, 1), "0111 0000001111" + kEol + "110100",
       {0xC0, 0, 0, 0, 0, 0, 0, 0, 0x3F, 0xFF}},
      {"EndOfLine, four fill bits", Fax(0, 8, 1, eol), "0000" + kEol + "10011", {0xFF}},
      {"EndOfLine, EOL's 1 past the 16th bit", Fax(0, 8, 1, eol), "000000" + kEol + "10011", {0xFF}},
      {"EOL before every row without the flag", Fax(0, 8, 2), kEol + "10011" + kEol + "0111 11 0111 11",
       {0xFF, 0xCC}},
      // The first row ends mid-byte; the second starts on the next byte.
      {"EncodedByteAlign rows", Fax(0, 8, 2, 0, true), "10011 000 0111 11 0111 11", {0xFF, 0xCC}},
      // EOLs whose fill makes them end on byte boundaries (4 and 15 fill bits).
      {"EncodedByteAlign with EOLs", Fax(0, 8, 2, eol, true),
       "0000" + kEol + "10011" + std::string(15, '0') + kEol + "0111 11 0111 11", {0xFF, 0xCC}},
      {"2-D V0 V0", Fax(-1, 8, 2), "1 1", {0xFF, 0xFF}},
      {"2-D rows copied by V0", Fax(-1, 8, 3), kAllBlack8 + "11 11", {0x00, 0x00, 0x00}},
      {"K below -1 is Group 4", Fax(-7, 8, 2), "1 1", {0xFF, 0xFF}},
      {"2-D rows on bytes", Fax(-1, 8, 2, 0, true), kAllBlack8 + "0000000 11", {0x00, 0x00}},
      {"extension code skipped", Fax(-1, 8, 2), "0000001 000 " + kAllBlack8 + "11", {0x00, 0x00}},
      // Rows 1: what follows the row is never looked at.
      {"rows beyond Rows", Fax(-1, 8, 1), "1" + kAllBlack8 + kEofb + "0000", {0xFF}},
      {"EOFB ends the block", Fax(-1, 8, 3), kAllBlack8 + kEofb + "1 1", {0x00, 0xFF, 0xFF}},
      {"EndOfBlock false passes EOLs over", Fax(-1, 8, 3, noEob), kAllBlack8 + kEofb + "11 11", {0x00, 0x00, 0x00}},
      // Mixed coding: each EOL is followed by a tag bit, 1 for 1-D and 0 for 2-D.
      {"K 1 tag bits", Fax(1, 8, 3), kEol + "1 0111 11 0111 11" + kEol + "0 1111" + kEol + "1 10011",
       {0xCC, 0xCC, 0xFF}},
      {"RTC ends the block", Fax(0, 8, 3), kEol + "00110101 000101" + kEol + kEol + kEol + kEol + kEol + kEol + "10011",
       {0x00, 0xFF, 0xFF}},
      // The data end inside a row: the row is finished white, later rows are white.
      {"data ends inside a row", Fax(0, 16, 2), "0111 11", {0xCF, 0xFF, 0xFF, 0xFF}},
      {"data ends inside a 2-D row", Fax(-1, 16, 2), "010", {0xFF, 0xFF, 0xFF, 0xFF}},
      {"no data", Fax(-1, 8, 2), "", {0xFF, 0xFF}},
      // Rows 0: until the end of block.
      {"Rows 0", Fax(-1, 8, 0), kAllBlack8 + "11 11" + kEofb + "1", {0x00, 0x00, 0x00}},
      {"Rows 0, G3 to the end of data", Fax(0, 8, 0), "10011 10011", {0xFF, 0xFF}},
      // A vertical change that falls left of a0 or past the row is clamped.
      {"clamped vertical codes", Fax(-1, 8, 3), kAllBlack8 + "0000010 1" + "1 0000011", {0x00, 0x00, 0x00}},
      {"Columns 0 gives nothing", Fax(0, 0, 2), "10011", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const codectest::Result r = codectest::Decode(c.params, Bits(c.bits));
    EXPECT_EQ(r.rc, CODEC_OK);
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST(CcittDecodeTest, DamagedRowsResynchroniseAndEveryRowIsGiven) {
  // Zeros where a code should be, in both colours and in 2-D rows.
  struct Case {
    FilterParamsTD params;
    std::string bits;
  };
  const Case cases[] = {
      {Fax(0, 16, 3), std::string(300, '0') + "1 10011 0000110111 000000000 1 0111"},
      {Fax(0, 16, 3), "0111 000000000000000 1 10011"},
      {Fax(-1, 16, 3), "00000001 0000000001 1 000000000000000000000000 1"},
      {Fax(1, 16, 3), kEol + "0 0000000 1 " + kEol + "1 11011 00"},
  };
  for (const Case& c : cases) {
    const codectest::Result r = codectest::Decode(c.params, Bits(c.bits));
    EXPECT_EQ(r.rc, CODEC_OK);
    EXPECT_EQ(r.out.size(), 6u);
  }
}

TEST(CcittDecodeTest, SizesAreCheckedBeforeAllocation) {
  const int32_t saved = SetCodecOutputLimit(1000);
  EXPECT_EQ(codectest::Decode(Fax(-1, 80, 101), Bits("1")).rc, CODEC_ERR_MEMORY);  // 1,010 bytes
  EXPECT_EQ(codectest::Decode(Fax(-1, 80, 100), Bits("1")).out.size(), 1000u);
  // Rows 0 stops at the limit instead of growing past it.
  EXPECT_EQ(codectest::Decode(Fax(-1, 8, 0), Bytes(200, 0xFF)).rc, CODEC_ERR_MEMORY);
  SetCodecOutputLimit(saved);
  EXPECT_EQ(codectest::Decode(Fax(-1, kCcittMaxColumns + 1, 1), Bits("1")).rc, CODEC_ERR_MEMORY);
  EXPECT_EQ(codectest::Decode(Fax(-1, kCcittMaxColumns, 1), Bits("1")).out.size(),
            static_cast<size_t>(kCcittMaxColumns / 8));
}

TEST(CcittEncodeTest, CodeWords) {
  struct Case {
    const char* name;
    int32_t k;
    int32_t columns;
    Bytes bitmap;
    std::string prefix;
  };
  Bytes white2561((2561 + 7) / 8, 0xFF);
  const Case cases[] = {
      {"row starting black", 0, 8, {0x7F}, "00110101 010 1111"},
      {"run of 2,561", 0, 2561, white2561, "000000011111 000111"},
      {"2-D white row and EOFB", -1, 8, {0xFF}, "1 " + kEofb},
      {"2-D pass and vertical", -1, 8, {0x0F, 0xFF}, "001 00110101 011 1 0001 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterParamsTD p = Fax(c.k, c.columns, static_cast<int32_t>(c.bitmap.size() / ((c.columns + 7) / 8)));
    const codectest::Result r = codectest::Encode(p, c.bitmap);
    ASSERT_EQ(r.rc, CODEC_OK);
    std::string expected;
    for (char ch : c.prefix)
      if (ch == '0' || ch == '1') expected += ch;
    EXPECT_EQ(BitText(r.out, expected.size()), expected);
  }
}

TEST(CcittEncodeTest, InputShorterThanTheRowsIsRefused) {
  EXPECT_EQ(codectest::Encode(Fax(0, 16, 3), Bytes(5, 0xFF)).rc, 1);
  EXPECT_EQ(codectest::Encode(Fax(-1, 16, 3), Bytes(5, 0xFF)).rc, 1);
  const codectest::Result none = codectest::Encode(Fax(0, 16, 0), Bytes(5, 0xFF));
  EXPECT_EQ(none.rc, CODEC_OK);
  EXPECT_TRUE(none.out.empty());
}

// Text-like strokes, runs past 2,560, whole black and white rows.
Bytes Drawing(int32_t columns, int32_t rows, uint32_t seed) {
  const size_t stride = (static_cast<size_t>(columns) + 7) / 8;
  Bytes b(stride * rows, 0xFF);
  auto black = [&](int32_t x, int32_t y) { b[y * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8))); };
  uint32_t s = seed;
  auto next = [&s] { return s = s * 1103515245u + 12345u, (s >> 16) & 0x7FFF; };
  for (int32_t y = 0; y < rows; ++y) {
    if (y % 17 == 5) {
      for (int32_t x = 0; x < columns; ++x) black(x, y);
      continue;
    }
    if (y % 17 == 9) continue;
    for (int32_t x = 0; x < columns; ++x) {
      const bool stroke = ((x / 3 + y / 4) % 7 == 0) || (x > columns / 3 && (x + y) % 11 < 2);
      if (stroke && next() % 5 != 0) black(x, y);
    }
  }
  return b;
}

TEST(CcittRoundTripTest, BothFormsWithAndWithoutByteAlignment) {
  for (int32_t k : {0, -1}) {
    for (bool align : {false, true}) {
      for (int32_t columns : {1, 13, 64, 1728, 5200}) {
        SCOPED_TRACE("K " + std::to_string(k) + (align ? " aligned" : "") + ", columns " + std::to_string(columns));
        const int32_t rows = 40;
        const Bytes bitmap = Drawing(columns, rows, static_cast<uint32_t>(columns));
        const FilterParamsTD p = Fax(k, columns, rows, 0, align);
        const codectest::Result encoded = codectest::Encode(p, bitmap);
        ASSERT_EQ(encoded.rc, CODEC_OK);
        const codectest::Result decoded = codectest::Decode(p, encoded.out);
        ASSERT_EQ(decoded.rc, CODEC_OK);
        EXPECT_TRUE(SamePixels(decoded.out, bitmap, columns, rows));
        // Rows 0 reads the same rows back (2-D: up to the EOFB).
        if (k < 0) {
          const codectest::Result open = codectest::Decode(Fax(k, columns, 0, 0, align), encoded.out);
          EXPECT_TRUE(SamePixels(open.out, bitmap, columns, rows));
        }
      }
    }
  }
}

TEST(CcittMmrTest, BitmapWithPolarityAndBytesConsumed) {
  // Two rows (black, then a copy), the EOFB, then bytes of something else.
  Bytes data = Bits(kAllBlack8 + "11" + kEofb);
  const size_t coded = data.size();
  data.push_back(0xAB);
  MmrBitmapTD bitmap;
  ASSERT_EQ(DecodeMmrBitmap(data.data(), data.size(), 8, 2, true, &bitmap), CODEC_OK);
  EXPECT_EQ(bitmap.rows, (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(bitmap.consumed, coded);
  ASSERT_EQ(DecodeMmrBitmap(data.data(), data.size(), 8, 2, false, &bitmap), CODEC_OK);
  EXPECT_EQ(bitmap.rows, (Bytes{0x00, 0x00}));
  // Without an EOFB the bytes of the rows alone.
  const Bytes rowsOnly = Bits(kAllBlack8 + "11");
  ASSERT_EQ(DecodeMmrBitmap(rowsOnly.data(), rowsOnly.size(), 8, 2, true, &bitmap), CODEC_OK);
  EXPECT_EQ(bitmap.consumed, rowsOnly.size());
}

TEST(CcittCodesTest, EveryRunDecodesThroughTheTables) {
  const CcittDecodeTablesTD& t = CcittDecodeTables();
  for (int32_t run = 0; run <= kCcittMaxRunCode; run += (run < 64 ? 1 : 64)) {
    for (bool black : {false, true}) {
      const CcittCodeTD c = run < 64 ? (black ? kCcittBlackTerminating[run] : kCcittWhiteTerminating[run])
                                     : CcittMakeUpCode(run, black);
      const CcittRunEntryTD e = (black ? t.black : t.white)[c.code << (kCcittRunPeekBits - c.bits)];
      EXPECT_EQ(e.run, run);
      EXPECT_EQ(e.bits, c.bits);
    }
  }
}

}  // namespace
