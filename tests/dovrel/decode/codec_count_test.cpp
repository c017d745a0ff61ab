// Counting a Flate step's output (CountFlateOutput) against decoding it with
// samples unwanted: the same answer and the same length, on whole, cut,
// damaged and oversized streams, with and without predictors.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "codec_test_util.h"
#include "decode/codec_dispatch.h"

namespace {

using namespace codectest;

Bytes Pack(const Bytes& plain, int level) {
  uLongf n = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, plain.data(), static_cast<uLong>(plain.size()), level), Z_OK);
  out.resize(n);
  return out;
}

// The reference: the step decoded into a block as before.
Result Decoded(const FilterParamsTD& params, const Bytes& packed) {
  FilterParamsTD sized = params;
  sized.samplesUnwanted = 1;
  return Decode(sized, packed);
}

void ExpectSameAsDecoding(const FilterParamsTD& params, const Bytes& packed, const std::string& what) {
  const Result reference = Decoded(params, packed);
  Buffer input(packed);
  int64_t length = -1;
  FilterParamsTD sized = params;
  sized.samplesUnwanted = 1;
  EXPECT_EQ(CountFlateOutput(input.get(), &sized, &length), reference.rc) << what;
  EXPECT_EQ(length, static_cast<int64_t>(reference.out.size())) << what;
}

// Sets the output limit for one scope.
struct LimitScope {
  explicit LimitScope(int32_t limit) : old(SetCodecOutputLimit(limit)) {}
  ~LimitScope() { SetCodecOutputLimit(old); }
  int32_t old;
};

TEST(CodecCount, RandomImagesAgreeWithDecoding) {
  std::mt19937 rng(20261215);
  auto pick = [&rng](std::initializer_list<int32_t> values) {
    return *(values.begin() + rng() % values.size());
  };
  for (int n = 0; n < 400; ++n) {
    FilterParamsTD p = Params(FILTER_FLATE);
    p.predictor = pick({1, 1, 2, 10, 11, 12, 13, 15});
    p.colors = pick({1, 3, 4});
    p.bitsPerComponent = pick({1, 2, 4, 8, 8, 16});
    p.columns = 1 + static_cast<int32_t>(rng() % 700);
    const int32_t rows = 1 + static_cast<int32_t>(rng() % 120);
    p.rows = pick({0, rows, rows / 2, rows + 5, -1});
    if (rng() % 20 == 0) p.columns = 0;  // refused by the predictor
    const bool png = p.predictor >= 10;
    const int64_t rowBytes = (static_cast<int64_t>(std::max(p.columns, 1)) * p.colors * p.bitsPerComponent + 7) / 8;

    Bytes plain;
    const int32_t badRow = rng() % 4 == 0 ? static_cast<int32_t>(rng() % rows) : -1;
    for (int32_t r = 0; r < rows; ++r) {
      if (png) plain.push_back(static_cast<uint8_t>(r == badRow ? 5 + rng() % 251 : rng() % 5));
      const bool flat = rng() % 2 == 0;
      for (int64_t j = 0; j < rowBytes; ++j) plain.push_back(flat ? 0 : static_cast<uint8_t>(rng()));
    }
    if (rng() % 5 == 0) plain.resize(plain.size() - rng() % (plain.size() / 2 + 1));  // a short last row
    Bytes packed = Pack(plain, pick({1, 6, 9}));

    std::string what = "case " + std::to_string(n);
    switch (rng() % 6) {
      case 0: packed.resize(packed.size() / 2 + rng() % (packed.size() / 2)); what += " cut"; break;
      case 1: packed[2 + rng() % (packed.size() - 2)] ^= 0x41; what += " damaged"; break;
      case 2: packed.back() ^= 0x5A; what += " bad checksum"; break;
      case 3: packed.insert(packed.end(), {1, 2, 3}); what += " with bytes after"; break;
      default: break;
    }
    if (rng() % 8 == 0) {
      const LimitScope limit(static_cast<int32_t>(plain.size() / 2 + 1));
      ExpectSameAsDecoding(p, packed, what + " over the limit");
    } else {
      ExpectSameAsDecoding(p, packed, what);
    }
  }
}

// Row tags that fall on the counting window's edges (every 64 KiB) are seen
// like any other; a refused tag past the rows taken does not count.
TEST(CodecCount, TagsOnTheWindowEdges) {
  FilterParamsTD p = Params(FILTER_FLATE);
  p.predictor = 15;
  p.columns = 4095;  // 4,096 bytes a row with its tag: row 16 starts at 64 KiB
  p.colors = 1;
  p.bitsPerComponent = 8;
  Bytes plain(static_cast<size_t>(4096) * 40, 7);
  for (size_t r = 0; r < 40; ++r) plain[r * 4096] = 2;
  plain[16 * 4096] = 9;
  const Bytes packed = Pack(plain, 6);
  for (const int32_t rows : {0, 16, 17, 40}) {
    p.rows = rows;
    ExpectSameAsDecoding(p, packed, "rows " + std::to_string(rows));
  }
  p.rows = 16;
  Buffer input(packed);
  int64_t length = 0;
  EXPECT_EQ(CountFlateOutput(input.get(), &p, &length), CODEC_OK);
  EXPECT_EQ(length, 16 * 4095);
  p.rows = 17;
  Buffer again(packed);
  EXPECT_EQ(CountFlateOutput(again.get(), &p, &length), CODEC_ERR_PREDICTOR);
  EXPECT_EQ(length, 0);
}

TEST(CodecCount, EmptyAndPlainStreams) {
  ExpectSameAsDecoding(Params(FILTER_FLATE), Bytes(), "empty");
  ExpectSameAsDecoding(Params(FILTER_FLATE), Bytes{0x78}, "one byte");
  ExpectSameAsDecoding(Params(FILTER_FLATE), B("not zlib at all"), "not zlib");
  const Bytes plain(300000, 'a');  // several windows, no predictor
  ExpectSameAsDecoding(Params(FILTER_FLATE), Pack(plain, 9), "long");
}

}  // namespace
