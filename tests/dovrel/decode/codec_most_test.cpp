// A step asked for its first bytes only stops once they are out, on every
// decompressing codec and through the predictor: a few bytes of input that
// stand for far more than the caller reads cost what the caller reads.

#include <gtest/gtest.h>

#include "codec_test_util.h"
#include "decode/codec_buffer.h"
#include "platform/pictorin/lzw_test_encoder.h"

namespace {

using namespace codectest;

Bytes Counting(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

// RunLength of `plain`: literal stretches of up to 128 bytes, then runs of
// `runs` x 128 copies of 'z' (two bytes each).
Bytes RunLengthOf(const Bytes& plain, int runs) {
  Bytes coded;
  for (size_t i = 0; i < plain.size(); i += 128) {
    const size_t n = std::min<size_t>(128, plain.size() - i);
    coded.push_back(static_cast<uint8_t>(n - 1));
    coded.insert(coded.end(), plain.begin() + static_cast<long>(i), plain.begin() + static_cast<long>(i + n));
  }
  for (int r = 0; r < runs; ++r) coded.insert(coded.end(), {0x81, 'z'});
  coded.push_back(0x80);
  return coded;
}

Bytes Deflated(const Bytes& plain) {
  Result r = Encode(Params(FILTER_FLATE), plain);
  EXPECT_EQ(r.rc, CODEC_OK);
  return r.out;
}

// Each codec's input stands for 4 MiB past a known head; the output limit
// (1 MiB here) would refuse the whole. Asked for a prefix, each gives it.
TEST(CodecMost, EveryDecompressingStepStopsAtWhatItsCallerReads) {
  const Bytes head = Counting(5000);
  Bytes plainWithTail = head;
  plainWithTail.resize(size_t{4} << 20, 'z');
  struct Case {
    const char* name;
    int32_t kind;
    Bytes coded;
  };
  const Case cases[] = {
      {"Flate", FILTER_FLATE, Deflated(plainWithTail)},
      {"RunLength", FILTER_RUNLENGTH, RunLengthOf(head, ((4 << 20) - 5000) / 128)},
      {"LZW", FILTER_LZW, lzwtest::Encode(plainWithTail, lzwtest::Form{})},
  };
  plainWithTail = Bytes();
  const int32_t saved = SetCodecOutputLimit(1 << 20);
  for (const Case& c : cases) {
    for (const int32_t most : {1, 4999, 5000, 5001, 100000}) {
      FilterParamsTD p = Params(c.kind);
      p.earlyChange = 1;
      p.outputMost = most;
      const Result r = Decode(p, c.coded);
      EXPECT_EQ(r.rc, CODEC_OK) << c.name << " " << most;
      // The step may give a little more (a whole code); the head is exact.
      ASSERT_GE(r.out.size(), static_cast<size_t>(most)) << c.name << " " << most;
      EXPECT_LE(r.out.size(), static_cast<size_t>(most) + 4096) << c.name << " " << most;
      const size_t shown = std::min<size_t>(head.size(), static_cast<size_t>(most));
      EXPECT_TRUE(std::equal(head.begin(), head.begin() + static_cast<long>(shown), r.out.begin())) << c.name;
    }
    // Without a prefix asked for, the whole is still refused by the limit.
    FilterParamsTD whole = Params(c.kind);
    whole.earlyChange = 1;
    EXPECT_NE(Decode(whole, c.coded).rc, CODEC_OK) << c.name;
  }
  SetCodecOutputLimit(saved);
}

// Under a PNG predictor the step stops after the rows that give the prefix.
TEST(CodecMost, PredictorRowsBoundTheStepBeforeThem) {
  constexpr int kColumns = 10;
  Bytes rows;
  for (int r = 0; r < 200000; ++r) {
    rows.push_back(0);  // PNG "None" row
    for (int c = 0; c < kColumns; ++c) rows.push_back(static_cast<uint8_t>(r + c));
  }
  const Bytes coded = Deflated(rows);
  const int32_t saved = SetCodecOutputLimit(1 << 20);
  FilterParamsTD p = Params(FILTER_FLATE);
  p.predictor = 12;
  p.columns = kColumns;
  p.colors = 1;
  p.bitsPerComponent = 8;
  p.outputMost = 25;
  const Result r = Decode(p, coded);
  SetCodecOutputLimit(saved);
  EXPECT_EQ(r.rc, CODEC_OK);
  ASSERT_EQ(r.out.size(), 30u);  // three whole rows
  EXPECT_EQ(r.out[0], 0);
  EXPECT_EQ(r.out[29], 2 + 9);
}

}  // namespace
