#include <gtest/gtest.h>

#include "codec_test_util.h"
#include "decode/codec_dispatch.h"

namespace {

using namespace codectest;

TEST(CodecDispatch, DecoderKinds) {
  struct Case {
    int32_t kind;
    int rc;
  };
  // 10: a filter the library does not know; 0 and out-of-range kinds decode
  // nothing (the input is not carried over), and so does CCITT without
  // Columns; bytes that are no JBIG2, JPEG or JPEG 2000 data fail cleanly.
  const Case cases[] = {{FILTER_OTHER, CODEC_ERR_UNSUPPORTED}, {FILTER_NONE, CODEC_OK}, {42, CODEC_OK},
                        {-3, CODEC_OK}, {FILTER_CCITTFAX, CODEC_OK},
                        {FILTER_DCT, CODEC_ERR_DCT}, {FILTER_JBIG2, CODEC_ERR_JBIG2},
                        {FILTER_JPX, CODEC_ERR_JPX}};
  for (const Case& c : cases) {
    Result r = Decode(Params(c.kind), B("some bytes"));
    EXPECT_EQ(r.rc, c.rc) << c.kind;
    EXPECT_TRUE(r.out.empty()) << c.kind;
  }
}

TEST(CodecDispatch, OutputIsEmptiedAndReusedAndInputRewound) {
  Buffer input(B("41 42>"));
  Buffer output(B("stale data that is longer"));
  input.get()->position = 3;  // a previous reader left it elsewhere
  FilterParamsTD p = Params(FILTER_ASCIIHEX);
  ASSERT_EQ(DecodeFilterData(input.get(), output.get(), &p), CODEC_OK);
  EXPECT_EQ(output.bytes(), B("AB"));
}

TEST(CodecDispatch, PredictorRunsAfterTheStepOnly) {
  // Hex step, then the TIFF predictor; a failing step skips the predictor.
  FilterParamsTD p = Params(FILTER_ASCIIHEX);
  p.predictor = 2;
  p.columns = 3;
  p.colors = 1;
  p.bitsPerComponent = 8;
  Result ok = Decode(p, B("0A0101>"));
  EXPECT_EQ(ok.rc, CODEC_OK);
  EXPECT_EQ(ok.out, (Bytes{10, 11, 12}));
  Result bad = Decode(p, B("0A01G"));
  EXPECT_EQ(bad.rc, CODEC_ERR_HEXDIGIT);
  EXPECT_EQ(bad.out, (Bytes{10, 1}));  // what the step decoded, not predicted
}

TEST(CodecDispatch, EncoderKinds) {
  struct Case {
    int32_t kind;
    int rc;
  };
  // LZW and JBIG2 have no encoder: 0 and the output untouched. The JPEG and
  // JPEG 2000 encoders refuse a request without a picture size; the fax
  // encoder empties the output and encodes no rows.
  const Case cases[] = {{FILTER_LZW, CODEC_OK}, {FILTER_JBIG2, CODEC_OK}, {FILTER_NONE, CODEC_OK},
                        {77, CODEC_OK}, {FILTER_OTHER, CODEC_ERR_UNSUPPORTED},
                        {FILTER_CCITTFAX, CODEC_OK}, {FILTER_DCT, CODEC_ERR_DCT},
                        {FILTER_JPX, CODEC_ERR_JPX}};
  for (const Case& c : cases) {
    Buffer input(B("payload"));
    Buffer output(B("kept"));
    FilterParamsTD p = Params(c.kind);
    EXPECT_EQ(EncodeFilterData(input.get(), output.get(), &p, 0), c.rc) << c.kind;
    if (c.rc == CODEC_OK) {
      EXPECT_EQ(output.bytes(), c.kind == FILTER_CCITTFAX ? Bytes() : B("kept")) << c.kind;
    }
  }
}

TEST(CodecDispatch, EncodersRoundTrip) {
  Bytes data;
  for (int i = 0; i < 3000; ++i) data.push_back(static_cast<uint8_t>((i * 7) % 13 == 0 ? 0 : (i * i) >> 3));
  data.insert(data.end(), 300, 'r');
  for (int32_t kind : {FILTER_FLATE, FILTER_ASCIIHEX, FILTER_ASCII85, FILTER_RUNLENGTH}) {
    Result enc = Encode(Params(kind), data, 2);
    ASSERT_EQ(enc.rc, CODEC_OK) << kind;
    Result dec = Decode(Params(kind), enc.out);
    EXPECT_EQ(dec.rc, CODEC_OK) << kind;
    EXPECT_EQ(dec.out, data) << kind;
  }
}

}  // namespace
