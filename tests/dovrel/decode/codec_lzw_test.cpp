/*
 * Checks LZW decoding through the dispatcher: where the decoder stops, how code widths grow, the
 * second bit order and the output limit. Coded input comes from a fixed example or a separate test
 * encoder, so no library encoder is involved. A stop is reported in two parts, a result code and a
 * byte position in its own variable, and the output is then empty.
 */
#include <gtest/gtest.h>

#include <random>

#include "codec_test_util.h"
#include "decode/codec_lzw.h"
#include <dovrel/pdf_result.h>

#include "object/codec_result.h"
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
    int32_t stop;  // the stop position carried beside the answer
    Bytes out;
  };
  const Case cases[] = {
      {"nothing after", {}, CODEC_OK, -1, kExamplePlain},
      {"only line ends after", {'\r', '\n', '\n', '\r'}, CODEC_OK, -1, kExamplePlain},
      {"another byte after", {' '}, CODEC_ERR_LZW_STOPPED, 9, {}},
      {"line end then another byte", {'\n', 'x'}, CODEC_ERR_LZW_STOPPED, 10, {}},
  };
  for (const Case& c : cases) {
    Bytes in = kExampleCoded;
    in.insert(in.end(), c.tail.begin(), c.tail.end());
    Buffer input(in);
    Buffer output;
    FilterParamsTD params = Lzw(1);
    int32_t stop = -1;
    // The position is that of the offending byte: the example takes bytes 0 to 8, so a space right
    // after it stops at 9, and one line end before the 'x' moves that to 10. On success the -1
    // stays.
    EXPECT_EQ(DecodeFilterData(input.get(), output.get(), &params, &stop), c.rc) << c.name;
    EXPECT_EQ(stop, c.stop) << c.name;
    EXPECT_EQ(output.bytes(), c.out) << c.name;
  }
  // A stop far into the data is a position, never a result code: the
  // object layer reads it as malformed data.
  {
    Bytes in = kExampleCoded;
    // Pads with line ends up to exactly 5,000 bytes, which puts the 'x' at index 5,000.
    in.insert(in.end(), 5000 - in.size(), '\r');
    in.push_back('x');
    Buffer input(in);
    Buffer output;
    FilterParamsTD params = Lzw(1);
    int32_t stop = -1;
    const int rc = DecodeFilterData(input.get(), output.get(), &params, &stop);
    EXPECT_EQ(rc, CODEC_ERR_LZW_STOPPED);
    EXPECT_EQ(stop, 5000);
    EXPECT_EQ(StatusFromCodec(rc), Status::kSyntax);
    EXPECT_EQ(StatusFromCodec(CODEC_ERR_PREDICTOR), Status::kSyntax);
    EXPECT_EQ(StatusFromCodec(CODEC_ERR_FLATE), Status::kSyntax);
  }
  // A stop at position 0 reads as success with nothing decoded.
  Result zero = Decode(Lzw(1), {0x81, 0x00});
  EXPECT_EQ(zero.rc, CODEC_OK);
  EXPECT_TRUE(zero.out.empty());
}

TEST(CodecLzw, EarlyChangeWordReachesTheDecoder) {
  std::mt19937 rng(4);
  // The two settings differ only in when the code width steps up, so the data must be long enough
  // to outgrow 9-bit codes. With the wrong setting the decoder then reads shifted bits and must
  // fail without output.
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
  // The GIF form packs codes from the low bit up and widens them without the early change; lzwForm
  // = 1 selects it when decoding.
  gif.msbFirst = false;
  gif.earlyChange = 0;
  FilterParamsTD p = Params(FILTER_LZW);
  p.lzwForm = 1;
  Result r = Decode(p, lzwtest::Encode(plain, gif));
  EXPECT_EQ(r.rc, CODEC_OK);
  EXPECT_EQ(r.out, plain);

  const Bytes coded = lzwtest::Encode(plain, lzwtest::Form{});
  // The 200,000 bytes pass this limit, and nothing decoded up to that point may be handed out.
  SetCodecOutputLimit(10000);
  Result capped = Decode(Lzw(1), coded);
  SetCodecOutputLimit(0);
  EXPECT_GT(capped.rc, 0);
  EXPECT_LT(capped.rc, static_cast<int>(coded.size()));
  EXPECT_TRUE(capped.out.empty());
}

}  // namespace
