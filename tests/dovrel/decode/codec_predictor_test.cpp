/*
 * Checks the undoing of PNG and TIFF prediction on decoded bytes. Hand-worked tables go through
 * RunCases, which runs ApplyPredictor in place twice per case, once for the samples and once for
 * sizes only. A random test then holds WellFormedPredictedLength to the return code and length
 * ApplyPredictor gives for the same parameters. The last test reaches the predictor through
 * Decode, after Flate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

#include "codec_test_util.h"
#include "decode/codec_predictor.h"

namespace {

using namespace codectest;

struct PredictorCase {
  const char* name;
  int32_t predictor;
  int32_t columns;
  int32_t colors;
  int32_t bits;
  // Zero or a negative count means the rows are derived from the data length; a positive count is
  // an upper bound.
  int32_t rows;
  Bytes in;
  int rc;
  // Compared on failure too, so a refused case with {} here demands that the buffer ends up empty.
  Bytes out;
};

// Runs the predictor alone: filter kind 0 decodes nothing, so the data is put
// straight into the output buffer and ApplyPredictor is called on it.
void RunCases(const std::vector<PredictorCase>& cases) {
  for (const PredictorCase& c : cases) {
    Buffer data(c.in);
    CodecSpecTD spec;
    spec.params.predictor = c.predictor;
    spec.params.columns = c.columns;
    spec.params.colors = c.colors;
    spec.params.bitsPerComponent = c.bits;
    spec.params.rows = c.rows;
    EXPECT_EQ(ApplyPredictor(data.get(), &spec), c.rc) << c.name;
    EXPECT_EQ(data.bytes(), c.out) << c.name;

    // Keeping sizes only: the same answer and length, predicted rows blank.
    const bool predicted = c.predictor == 2 || (c.predictor >= 10 && c.predictor <= 15);
    // A second copy of the input is needed because the first call has already replaced the bytes
    // in data.
    Buffer sized(c.in);
    spec.params.samplesUnwanted = 1;
    EXPECT_EQ(ApplyPredictor(sized.get(), &spec), c.rc) << c.name << " (sizes only)";
    EXPECT_EQ(sized.bytes(), predicted ? Bytes(c.out.size(), 0) : c.out) << c.name << " (sizes only)";
  }
}

// Each row is a tag byte followed by the row's bytes. In the first case tag 1 adds the left
// neighbour, so 1 1 1 becomes 1 2 3, and tag 2 adds the row above, so 1 1 1 becomes 2 3 4. A short
// row is filled up before filtering: tag 1 with a lone 5 is read as 5 0 0 and gives 5 5 5.
TEST(CodecPredictor, Png) {
  RunCases({
      {"sub then up", 12, 3, 1, 8, 0, {1, 1, 1, 1, 2, 1, 1, 1}, CODEC_OK, {1, 2, 3, 2, 3, 4}},
      // Two bytes per pixel, every tag, sums modulo 256; the value 10..15 does
      // not choose the filter.
      {"all tags",
       15,
       3,
       2,
       8,
       0,
       {1, 10, 20, 5, 5, 1, 1, 3, 4, 4, 4, 4, 4, 4, 4, 1, 2, 3, 4, 5, 6,
        0, 9, 9, 9, 9, 9, 9, 2, 250, 10, 0, 0, 0, 0, 4, 200, 200, 200, 200, 200, 200},
       CODEC_OK,
       {10, 20, 15, 25, 16, 26, 9, 14, 16, 23, 20, 28, 10, 16, 19, 27, 25, 34,
        9, 9, 9, 9, 9, 9, 3, 19, 9, 9, 9, 9, 203, 219, 147, 163, 91, 107}},
      {"tag 5 in the second row", 10, 3, 1, 8, 0, {0, 1, 2, 3, 5, 1, 2, 3}, CODEC_ERR_PREDICTOR, {}},
      {"rows beyond the data stop at the data", 10, 3, 1, 8, 100, {0, 1, 2, 3, 2, 1, 1, 1}, CODEC_OK,
       {1, 2, 3, 2, 3, 4}},
      {"fewer rows than the data", 10, 3, 1, 8, 1, {0, 1, 2, 3, 2, 1, 1, 1}, CODEC_OK, {1, 2, 3}},
      {"short last row reads as zeros", 10, 3, 1, 8, 0, {0, 1, 2, 3, 1, 5}, CODEC_OK, {1, 2, 3, 5, 5, 5}},
      {"negative rows derive from the data", 10, 3, 1, 8, -4, {0, 1, 2, 3}, CODEC_OK, {1, 2, 3}},
  });
}

// TIFF rows have no tag; each component adds the same component of the pixel to its left, modulo
// its width. With 4 bits, 0x1F 0x12 holds 1, 15, 1, 2 and sums to 1, 0, 1, 3, hence 0x10 0x13.
// With 2 bits, 0x55 is 1, 1, 1, 1 and becomes 1, 2, 3, 0, hence 0x6C.
TEST(CodecPredictor, Tiff) {
  RunCases({
      {"8 bits, one colour", 2, 3, 1, 8, 0, {10, 1, 1}, CODEC_OK, {10, 11, 12}},
      {"8 bits, three colours", 2, 2, 3, 8, 0, {1, 2, 3, 1, 1, 255}, CODEC_OK, {1, 2, 3, 2, 3, 2}},
      {"16 bits carry into the high byte", 2, 2, 1, 16, 0, {0x00, 0xFF, 0x00, 0x01}, CODEC_OK,
       {0x00, 0xFF, 0x01, 0x00}},
      {"4 bits", 2, 4, 1, 4, 0, {0x1F, 0x12}, CODEC_OK, {0x10, 0x13}},
      {"2 bits", 2, 4, 1, 2, 0, {0x55}, CODEC_OK, {0x6C}},
      {"1 bit, each row starts anew", 2, 8, 1, 1, 0, {0x80, 0x40}, CODEC_OK, {0xFF, 0x7F}},
      {"4 bits with three colours", 2, 4, 3, 4, 0, {1, 2, 3, 4, 5, 6}, CODEC_ERR_PREDICTOR, {}},
      {"12 bits", 2, 2, 1, 12, 0, {1, 2, 3}, CODEC_ERR_PREDICTOR, {}},
      {"rows beyond the data stop at the data", 2, 3, 1, 8, 100, {1, 1, 1, 5}, CODEC_OK, {1, 2, 3, 5, 5, 5}},
  });
}

// Values outside 2 and 10 to 15 pass the data through unchanged and still succeed, as does empty
// input. Bad dimensions under a real predictor fail and drop the data.
TEST(CodecPredictor, ParametersAndNoOps) {
  const Bytes data = {0, 1, 2, 3};
  RunCases({
      {"predictor 1", 1, 3, 1, 8, 0, data, CODEC_OK, data},
      {"predictor 0", 0, 3, 1, 8, 0, data, CODEC_OK, data},
      {"predictor 3", 3, 3, 1, 8, 0, data, CODEC_OK, data},
      {"predictor 16", 16, 3, 1, 8, 0, data, CODEC_OK, data},
      {"no data", 12, 3, 1, 8, 0, {}, CODEC_OK, {}},
      {"columns 0", 12, 0, 1, 8, 0, data, CODEC_ERR_PREDICTOR, {}},
      {"colors negative", 12, 3, -1, 8, 0, data, CODEC_ERR_PREDICTOR, {}},
      {"bits 0", 2, 3, 1, 0, 0, data, CODEC_ERR_PREDICTOR, {}},
      // Products that overflow 32 bits, or rows far beyond the output limit.
      {"huge layout", 12, INT32_MAX, INT32_MAX, 16, INT32_MAX, data, CODEC_ERR_PREDICTOR, {}},
      {"huge row", 2, 1 << 30, 1, 8, 0, data, CODEC_ERR_PREDICTOR, {}},
  });
}

// Sizing without data answers as the predictor does over well-formed rows:
// the same refusals of the parameters and the same length, whatever /Rows
// says beside the rows there are.
TEST(CodecPredictor, WellFormedLengthAgreesWithThePredictor) {
  // The fixed seed makes a failing case number stand for the same input on every run.
  std::mt19937 rng(20261217);
  auto pick = [&rng](std::initializer_list<int32_t> values) { return *(values.begin() + rng() % values.size()); };
  for (int n = 0; n < 300; ++n) {
    CodecSpecTD spec;
    FilterParamsTD& p = spec.params;
    p.predictor = pick({0, 1, 2, 10, 11, 12, 13, 15, 16});
    p.colors = pick({1, 3, 4, 0});
    p.bitsPerComponent = pick({1, 2, 4, 8, 16});
    p.columns = pick({0, 1, 7, 64, 301});
    const int32_t rows = 1 + static_cast<int32_t>(rng() % 40);
    // When rows is 1, rows / 2 is 0 and falls back to deriving the count from the data.
    p.rows = pick({0, rows, rows / 2, rows + 5, -1});
    const bool png = p.predictor >= 10 && p.predictor <= 15;
    // Zero columns or colors count as 1 here so that the data is never empty; empty data succeeds
    // and would hide the refusal. For 7 columns, 3 colors and 4 bits this is (84 + 7) / 8 = 11
    // bytes.
    const int64_t rowBytes =
        (static_cast<int64_t>(std::max(p.columns, 1)) * std::max(p.colors, 1) * p.bitsPerComponent + 7) / 8;
    Bytes data;
    for (int32_t r = 0; r < rows; ++r) {
      // Tags stay within 0 to 4, since a bad tag makes the predictor fail while the length
      // function, which is given no data, could not notice.
      if (png) data.push_back(static_cast<uint8_t>(rng() % 5));
      for (int64_t j = 0; j < rowBytes; ++j) data.push_back(static_cast<uint8_t>(rng()));
    }
    const std::string what = "case " + std::to_string(n);
    p.samplesUnwanted = 1;
    Buffer decoded(data);
    const int rc = ApplyPredictor(decoded.get(), &spec);
    // Starts at -1 so that the 0 expected after a refusal shows the function wrote it.
    int64_t length = -1;
    EXPECT_EQ(WellFormedPredictedLength(p, rows, static_cast<int64_t>(data.size()), &length), rc) << what;
    EXPECT_EQ(length, rc == CODEC_OK ? static_cast<int64_t>(decoded.bytes().size()) : 0) << what;
  }
  int64_t length = -1;
  FilterParamsTD png;
  png.predictor = 12;
  png.columns = 3;
  png.colors = 1;
  png.bitsPerComponent = 8;
  // Nine bytes with no rows are refused, and the length left by an earlier value is reset to 0.
  EXPECT_EQ(WellFormedPredictedLength(png, 0, 9, &length), CODEC_ERR_PREDICTOR);
  EXPECT_EQ(length, 0);
}

TEST(CodecPredictor, FollowsFlateThroughTheDispatcher) {
  // The usual cross-reference stream form: Flate with PNG Up rows.
  Bytes rows = {2, 1, 0, 10, 2, 0, 0, 5, 2, 0, 1, 1};
  // Packed without a predictor, so the tag bytes are compressed as ordinary data and only decoding
  // interprets them.
  Result packed = Encode(Params(FILTER_FLATE), rows);
  ASSERT_EQ(packed.rc, CODEC_OK);
  FilterParamsTD p = Params(FILTER_FLATE);
  p.predictor = 12;
  p.columns = 3;
  p.colors = 1;
  p.bitsPerComponent = 8;
  Result r = Decode(p, packed.out);
  EXPECT_EQ(r.rc, CODEC_OK);
  EXPECT_EQ(r.out, (Bytes{1, 0, 10, 1, 0, 15, 1, 1, 16}));
}

}  // namespace
