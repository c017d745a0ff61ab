#include <gtest/gtest.h>

#include <random>

#include "codec_test_util.h"
#include "decode/codec_lzw.h"
#include "platform/pictorin/lzw_test_encoder.h"

namespace {

using namespace codectest;

const Bytes kExampleCoded = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
const Bytes kExamplePlain = {45, 45, 45, 45, 45, 65, 45, 45, 45, 66};

FilterParamsTD Lzw(int32_t earlyChange) {
  FilterParamsTD p = Params(FILTER_LZW);
  p.earlyChange = earlyChange;
  return p;
}

TEST(CodecLzw, FormatExampleAndStopPosition) {
  struct Case {
    const char* name;
    Bytes tail;  // after the example's end code
    int rc;
    Bytes out;
  };
  const Case cases[] = {
      {"nothing after", {}, CODEC_OK, kExamplePlain},
      {"only line ends after", {'\r', '\n', '\n', '\r'}, CODEC_OK, kExamplePlain},
      {"another byte after", {' '}, 9, {}},
      {"line end then another byte", {'\n', 'x'}, 10, {}},
  };
  for (const Case& c : cases) {
    Bytes in = kExampleCoded;
    in.insert(in.end(), c.tail.begin(), c.tail.end());
    Result r = Decode(Lzw(1), in);
    EXPECT_EQ(r.rc, c.rc) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
  // A stop at position 0 reads as success with nothing decoded.
  Result zero = Decode(Lzw(1), {0x81, 0x00});
  EXPECT_EQ(zero.rc, CODEC_OK);
  EXPECT_TRUE(zero.out.empty());
}

TEST(CodecLzw, EarlyChangeWordReachesTheDecoder) {
  std::mt19937 rng(4);
  Bytes plain(30000);
  for (auto& b : plain) b = static_cast<uint8_t>('a' + rng() % 9);
  for (int32_t early : {0, 1}) {
    lzwtest::Form form;
    form.earlyChange = early;
    const Bytes coded = lzwtest::Encode(plain, form);
    Result right = Decode(Lzw(early), coded);
    EXPECT_EQ(right.rc, CODEC_OK) << early;
    EXPECT_EQ(right.out, plain) << early;
    Result wrong = Decode(Lzw(1 - early), coded);
    EXPECT_NE(wrong.rc, CODEC_OK) << early;
    EXPECT_TRUE(wrong.out.empty()) << early;
  }
}

TEST(CodecLzw, GifFormAndOutputLimit) {
  const Bytes plain(200000, 'g');
  lzwtest::Form gif;
  gif.msbFirst = false;
  gif.earlyChange = 0;
  FilterParamsTD p = Params(FILTER_LZW);
  p.lzwForm = 1;
  Result r = Decode(p, lzwtest::Encode(plain, gif));
  EXPECT_EQ(r.rc, CODEC_OK);
  EXPECT_EQ(r.out, plain);

  const Bytes coded = lzwtest::Encode(plain, lzwtest::Form{});
  SetCodecOutputLimit(10000);
  Result capped = Decode(Lzw(1), coded);
  SetCodecOutputLimit(0);
  EXPECT_GT(capped.rc, 0);
  EXPECT_LT(capped.rc, static_cast<int>(coded.size()));
  EXPECT_TRUE(capped.out.empty());
}

}  // namespace
