/*
 * Checks the run-length filter through the shared Decode and Encode helpers: fixed tables for each
 * direction, random round trips, arbitrary input and the output limit that all codecs share.
 */
#include <gtest/gtest.h>

#include <random>

#include "codec_test_util.h"
#include "decode/codec_runlength.h"

namespace {

using namespace codectest;

// A length byte n up to 127 copies the next n + 1 bytes, 129 to 255 repeats the next byte 257 - n
// times, and 128 ends the data. So 0xFE repeats 3 times and 0x81 repeats 128 times. Truncated
// input still succeeds with what was there.
TEST(CodecRunLength, Decode) {
  struct Case {
    const char* name;
    Bytes in;
    Bytes out;
  };
  const Case cases[] = {
      {"literal and run", {0x02, 'a', 'b', 'c', 0xFE, 'x', 0x80}, B("abcxxx")},
      {"bytes after the end marker ignored", {0x00, 'q', 0x80, 0x05, 'z'}, B("q")},
      {"no end marker", {0xFF, 'k'}, B("kk")},
      {"longest run", {0x81, 'm', 0x80}, Bytes(128, 'm')},
      // Truncated data: only bytes inside the input are read.
      {"literal cut short", {0x05, 'a', 'b'}, B("ab")},
      {"run without its byte", {0x01, 'a', 'b', 0xF0}, B("ab")},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    Result r = Decode(Params(FILTER_RUNLENGTH), c.in);
    EXPECT_EQ(r.rc, CODEC_OK) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(CodecRunLength, Encode) {
  struct Case {
    const char* name;
    Bytes in;
    Bytes out;
  };
  Bytes longRun = {0x81, 'r', 0xFE, 'r', 0x80};  // 131 bytes: 128 + 3
  Bytes literal130 = {0x7F};
  Bytes plain130;
  // Neighbouring values all differ, so no run can form and the encoder must split the literal at
  // 128 bytes, leaving two.
  for (int i = 0; i < 130; ++i) plain130.push_back(static_cast<uint8_t>(i));
  literal130.insert(literal130.end(), plain130.begin(), plain130.begin() + 128);
  literal130.insert(literal130.end(), {0x01, 128, 129, 0x80});
  const Case cases[] = {
      {"run then literal", B("aaab"), {0xFE, 'a', 0x00, 'b', 0x80}},
      {"literal stops before a run", B("xyzz"), {0x01, 'x', 'y', 0xFF, 'z', 0x80}},
      {"run longer than 128", Bytes(131, 'r'), longRun},
      {"literal longer than 128", plain130, literal130},
      {"empty", {}, {0x80}},
  };
  for (const Case& c : cases) {
    Result r = Encode(Params(FILTER_RUNLENGTH), c.in);
    EXPECT_EQ(r.rc, CODEC_OK) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(CodecRunLength, RandomRoundTripAndJunk) {
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    Bytes data(rng() % 700);
    // Few distinct values make repeats common, mixing runs with literals.
    for (auto& b : data) b = static_cast<uint8_t>(rng() % 3 == 0 ? 'a' : rng() % 4);
    Result enc = Encode(Params(FILTER_RUNLENGTH), data);
    Result dec = Decode(Params(FILTER_RUNLENGTH), enc.out);
    ASSERT_EQ(dec.out, data) << round;
    // Arbitrary bytes decode without reading past the input.
    Bytes junk(1 + rng() % 50);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    EXPECT_EQ(Decode(Params(FILTER_RUNLENGTH), junk).rc, CODEC_OK);
  }
}

TEST(CodecRunLength, OutputLimit) {
  // The limit is global, so it is put back before the checks; with 0 set, the same 2560 bytes
  // decode in full.
  SetCodecOutputLimit(1000);
  Bytes bomb;
  for (int i = 0; i < 20; ++i) bomb.insert(bomb.end(), {0x81, 'b'});  // 20 x 128 bytes
  Result r = Decode(Params(FILTER_RUNLENGTH), bomb);
  SetCodecOutputLimit(0);
  EXPECT_EQ(r.rc, CODEC_ERR_MEMORY);
  EXPECT_EQ(Decode(Params(FILTER_RUNLENGTH), bomb).out.size(), 2560u);
}

}  // namespace
