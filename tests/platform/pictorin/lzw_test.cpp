#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pictorin/pictorin.h"
#include "platform/pictorin/lzw_test_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Decoded {
  int32_t used = -1;
  Bytes data;
};

Decoded DecodePdf(const Bytes& in, int32_t earlyChange, int32_t limit = qvgs::kLzwDefaultOutputLimit) {
  // Exact-size heap copy so that any read past the end is caught.
  std::vector<uint8_t> exact(in);
  uint8_t* block = nullptr;
  int32_t n = -1;
  Decoded d;
  d.used = qvgs::DecodePdfData2(exact.empty() ? nullptr : exact.data(), static_cast<int32_t>(exact.size()),
                                &block, &n, earlyChange, limit);
  if (block != nullptr) d.data.assign(block, block + n);
  EXPECT_EQ(block == nullptr, n == 0);
  qvgs::freeMem(&block);
  EXPECT_EQ(block, nullptr);
  return d;
}

Bytes Sample(size_t n, unsigned seed, int alphabet) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>('a' + rng() % alphabet);
  return b;
}

// The example of the PDF format: the decimal bytes 45 45 45 45 45 65 45 45 45 66.
const Bytes kExampleCoded = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
const Bytes kExamplePlain = {0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x41, 0x2D, 0x2D, 0x2D, 0x42};

TEST(PictorinLzw, DecodesTheFormatExample) {
  // Both timings agree here: the table never reaches 511 entries.
  for (int32_t early : {1, 0}) {
    Decoded d = DecodePdf(kExampleCoded, early);
    EXPECT_EQ(d.used, 9) << early;
    EXPECT_EQ(d.data, kExamplePlain) << early;
  }
}

TEST(PictorinLzw, StopPositionRule) {
  struct Case {
    const char* name;
    Bytes in;
    int32_t used;
    size_t outSize;
  };
  Bytes withTail = kExampleCoded;
  withTail.insert(withTail.end(), {'\r', '\n', 'x'});
  // 256, 'A', then 293 (not yet in the table): the bad code starts in byte 2.
  const Bytes badCode = {0x80, 0x10, 0x64, 0xB0, 0x00};
  // 'A' as the very first code, with no clear code in front, then the data ends.
  const Bytes noClearNoEnd = {0x20, 0x80};
  const Case cases[] = {
      {"end code, then other bytes", withTail, 9, 10},
      {"bad code", badCode, 2, 1},
      {"data ends without end code", noClearNoEnd, 2, 1},
      {"first code above 255", {0x81, 0x00}, 0, 0},
      {"empty", {}, 0, 0},
  };
  for (const Case& c : cases) {
    Decoded d = DecodePdf(c.in, 1);
    EXPECT_EQ(d.used, c.used) << c.name;
    EXPECT_EQ(d.data.size(), c.outSize) << c.name;
  }
}

TEST(PictorinLzw, EarlyChangeSelectsCodeLengthTiming) {
  // Long enough to pass 511, 1023 and 2047 entries and to force a clear.
  const Bytes plain = Sample(60000, 7, 12);
  for (int32_t early : {0, 1}) {
    lzwtest::Form form;
    form.earlyChange = early;
    const Bytes coded = lzwtest::Encode(plain, form);
    Decoded right = DecodePdf(coded, early);
    EXPECT_EQ(right.used, static_cast<int32_t>(coded.size())) << early;
    EXPECT_EQ(right.data, plain) << early;
    // Decoding with the other timing goes wrong at the first length change.
    Decoded wrong = DecodePdf(coded, 1 - early);
    EXPECT_NE(wrong.data, plain) << early;
  }
}

TEST(PictorinLzw, OutputLimitStopsInsideTheData) {
  // Highly repetitive data expands a lot; a small limit stops it.
  const Bytes plain(100000, 'q');
  const Bytes coded = lzwtest::Encode(plain, lzwtest::Form{});
  Decoded full = DecodePdf(coded, 1);
  EXPECT_EQ(full.data, plain);
  Decoded capped = DecodePdf(coded, 1, 5000);
  EXPECT_LT(capped.used, static_cast<int32_t>(coded.size()));
  EXPECT_LE(capped.data.size(), 5000u);
}

TEST(PictorinLzw, GifFormRoundTripsAndStopsAtThePixelCount) {
  for (int minCode : {2, 4, 8}) {
    const Bytes plain = Sample(5000, 3, 1 << (minCode == 8 ? 4 : minCode));
    Bytes symbols(plain);
    for (auto& b : symbols) b = static_cast<uint8_t>((b - 'a') & ((1 << minCode) - 1));
    lzwtest::Form form;
    form.msbFirst = false;
    form.minCodeSize = minCode;
    form.earlyChange = 0;
    const Bytes coded = lzwtest::Encode(symbols, form);
    uint8_t* block = nullptr;
    int32_t n = 0;
    int32_t used = qvgs::DecodeGifDataBuf(coded.data(), static_cast<int32_t>(coded.size()), 0, 0, minCode,
                                          &block, &n);
    EXPECT_EQ(used, static_cast<int32_t>(coded.size())) << minCode;
    ASSERT_EQ(n, static_cast<int32_t>(symbols.size())) << minCode;
    EXPECT_TRUE(std::equal(symbols.begin(), symbols.end(), block)) << minCode;
    qvgs::freeMem(&block);

    // 50 x 10 pixels end the image early.
    used = qvgs::DecodeGifDataBuf(coded.data(), static_cast<int32_t>(coded.size()), 50, 10, minCode, &block, &n);
    EXPECT_EQ(n, 500) << minCode;
    EXPECT_LT(used, static_cast<int32_t>(coded.size())) << minCode;
    qvgs::freeMem(&block);
  }
  qvgs::freeMem(nullptr);
}

TEST(PictorinLzw, RandomBytesNeverOverrun) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    Bytes junk(1 + rng() % 200);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    Decoded d = DecodePdf(junk, static_cast<int32_t>(round & 1));
    EXPECT_GE(d.used, 0);
    EXPECT_LE(d.used, static_cast<int32_t>(junk.size()));
    uint8_t* block = nullptr;
    int32_t n = 0;
    int32_t used = qvgs::DecodeGifDataBuf(junk.data(), static_cast<int32_t>(junk.size()), 0, 0, round % 9, &block, &n);
    EXPECT_LE(used, static_cast<int32_t>(junk.size()));
    qvgs::freeMem(&block);
  }
}

}  // namespace
