/*
 * Checks JPEG encoding and decoding on small synthetic pictures, so no sample images are needed.
 * Gradient makes the samples, Encode turns them into JPEG bytes through a memory file, and Decode
 * reads those bytes back either in full or for the layout alone. The tests then compare return
 * code, colour space, quality estimate and samples with what went in. Two tests lower the codec
 * output limit and put the old value back, and the last one goes through the filter dispatcher
 * instead.
 */
#include "decode/jpeg_glue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bytes/memory_stream.h"
#include "codec_test_util.h"
#include "decode/codec_dispatch.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Owns one memory file for as long as it is in scope. The destructor closes the handle, so a copy
// would close it a second time; use it in place.
struct Stream {
  void* s = MemFileOpen();
  ~Stream() { MemFileClose(s); }
  Bytes bytes() {
    // The position is past the data after a write, so reading has to start from the beginning
    // again.
    MemFileSeek(s, 0, 0);
    Bytes out(static_cast<size_t>(MemStreamSize(static_cast<CMemoryStream*>(s))));
    // A stream nobody wrote to gives an empty vector without a read, which is how the refusal test
    // sees that nothing was written.
    if (!out.empty()) MemFileRead(out.data(), 1, static_cast<int32_t>(out.size()), s);
    return out;
  }
};

// Interleaved samples that wrap at 256: pixel (1, 0) has 4, 64 and 124, while the last sample of a
// 40 x 24 picture is 156 + 46 + 120 = 322, stored as 66.
Bytes Gradient(int w, int h, int comps) {
  Bytes px(static_cast<size_t>(w * h * comps));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < comps; ++c) px[static_cast<size_t>((y * w + x) * comps + c)] = static_cast<uint8_t>((x * 4 + y * 2 + c * 60) & 0xFF);
  return px;
}

Bytes Encode(const Bytes& px, int w, int h, int comps, int space, int quality) {
  Stream out;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used in a
  // function that returns a value.
  EXPECT_EQ(EncodeJpegBasic(px.data(), w, h, comps, space, quality, out.s, 0), 0);
  return out.bytes();
}

// The odd starting values, -1 and -7, stay visible if the decoder leaves a field unset.
struct Decoded {
  int rc = -1, space = 0, quality = -7, length = 0;
  Bytes px;
};

Decoded Decode(const Bytes& jpeg, bool layoutOnly = false) {
  Stream in;
  if (!jpeg.empty()) MemFileWrite(jpeg.data(), 1, static_cast<int32_t>(jpeg.size()), in.s);
  MemFileSeek(in.s, 0, 0);
  Decoded d;
  unsigned char* block = nullptr;
  d.rc = layoutOnly ? DecodeJpegLayout(in.s, &d.space, &block, &d.length, &d.quality)
                    : DecodeJpeg(in.s, &d.space, &block, &d.length, &d.quality);
  // The block is copied before it is freed, so callers own plain vectors; on failure a null block
  // leaves px empty and free does nothing.
  if (block != nullptr) d.px.assign(block, block + d.length);
  std::free(block);
  return d;
}

TEST(JpegGlue, QualityEstimateFollowsFirstQuantValue) {
  const struct { int v, q; } cases[] = {{16, 52}, {8, 77}, {2, 95}, {1, 98}, {32, 25}, {255, 3}, {0, 100}};
  for (auto c : cases) EXPECT_EQ(EstimateJpegQuality(c.v), c.q) << c.v;
  // Quality 50 keeps the standard table (first value 16), 75 halves it.
  const Bytes px = Gradient(16, 16, 3);
  // The estimate is not the exact inverse of the encoder's setting: it reads two higher in both
  // cases here.
  EXPECT_EQ(Decode(Encode(px, 16, 16, 3, JPEG_CS_RGB, 50)).quality, 52);
  EXPECT_EQ(Decode(Encode(px, 16, 16, 3, JPEG_CS_RGB, 75)).quality, 77);
}

TEST(JpegGlue, RoundTripStaysClose) {
  const Bytes px = Gradient(40, 24, 3);
  const Decoded d = Decode(Encode(px, 40, 24, 3, JPEG_CS_RGB, 95));
  ASSERT_EQ(d.rc, 0);
  EXPECT_EQ(d.space, JPEG_CS_RGB);
  ASSERT_EQ(d.px.size(), px.size());
  double diff = 0;
  for (size_t i = 0; i < px.size(); ++i) diff += std::abs(int(px[i]) - int(d.px[i]));
  // JPEG is lossy, so the mean difference over all 2880 samples is bounded instead of asking for
  // equal bytes.
  EXPECT_LT(diff / px.size(), 4.0);
  const Decoded g = Decode(Encode(Gradient(8, 8, 1), 8, 8, 1, JPEG_CS_GRAY, 90));
  EXPECT_EQ(g.rc, 0);
  EXPECT_EQ(g.space, JPEG_CS_GRAY);
  EXPECT_EQ(g.px.size(), 64u);
}

TEST(JpegGlue, EmptyOrBrokenDataFails) {
  EXPECT_EQ(Decode(Bytes()).rc, 1);
  EXPECT_EQ(Decode(Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00}).rc, 1);
  EXPECT_EQ(Decode(codectest::B("not a jpeg at all")).rc, 1);
}

TEST(JpegGlue, CutJpegDecodesToItsEnd) {
  Bytes jpeg = Encode(Gradient(64, 64, 3), 64, 64, 3, JPEG_CS_RGB, 80);
  // Half the file still holds the headers, so the decode must succeed and return the full 12288
  // bytes.
  jpeg.resize(jpeg.size() / 2);
  const Decoded d = Decode(jpeg);
  EXPECT_EQ(d.rc, 0);
  EXPECT_EQ(d.px.size(), 64u * 64u * 3u);
}

TEST(JpegGlue, CmykJpegKeepsFourBytesAndCode4) {
  const Decoded d = Decode(Encode(Gradient(8, 8, 4), 8, 8, 4, JPEG_CS_CMYK, 90));
  EXPECT_EQ(d.rc, 0);
  EXPECT_EQ(d.space, JPEG_CS_CMYK);
  EXPECT_EQ(d.px.size(), 8u * 8u * 4u);
}

// The layout alone answers as a decode does, with blank samples.
TEST(JpegGlue, LayoutAnswersAsTheDecode) {
  Bytes cut = Encode(Gradient(64, 64, 3), 64, 64, 3, JPEG_CS_RGB, 80);
  cut.resize(cut.size() / 2);
  const struct {
    const char* what;
    Bytes jpeg;
  } cases[] = {
      {"rgb", Encode(Gradient(40, 24, 3), 40, 24, 3, JPEG_CS_RGB, 75)},
      {"grey", Encode(Gradient(9, 5, 1), 9, 5, 1, JPEG_CS_GRAY, 90)},
      {"cmyk", Encode(Gradient(8, 8, 4), 8, 8, 4, JPEG_CS_CMYK, 50)},
      {"cut short", cut},
      {"empty", Bytes()},
      {"broken header", Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0x00}},
  };
  for (const auto& c : cases) {
    const Decoded full = Decode(c.jpeg);
    const Decoded layout = Decode(c.jpeg, true);
    EXPECT_EQ(layout.rc, full.rc) << c.what;
    EXPECT_EQ(layout.space, full.space) << c.what;
    EXPECT_EQ(layout.quality, full.quality) << c.what;
    // The failing cases are compared too: both calls must agree on the code and on whatever they
    // leave in the outputs.
    EXPECT_EQ(layout.length, full.length) << c.what;
    EXPECT_EQ(layout.px, Bytes(full.px.size(), 0)) << c.what;
  }
  const Bytes jpeg = Encode(Gradient(64, 64, 3), 64, 64, 3, JPEG_CS_RGB, 80);
  // The picture needs 64 * 64 * 3 = 12288 bytes, well over 1000, so even the layout is refused.
  const int32_t old = SetCodecOutputLimit(1000);
  EXPECT_EQ(Decode(jpeg, true).rc, 1);
  SetCodecOutputLimit(old);
}

TEST(JpegGlue, EncoderRefusesMissingInputWithoutWriting) {
  Stream out;
  const Bytes px = Gradient(4, 4, 3);
  EXPECT_EQ(EncodeJpeg(px.data(), 0, 4, 3, JPEG_CS_RGB, 80, out.s, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(EncodeJpeg(nullptr, 4, 4, 3, JPEG_CS_RGB, 80, out.s, 0, 0, 0, 0, 0), 1);
  // Both refused calls share this stream, so one check covers them.
  EXPECT_TRUE(out.bytes().empty());
}

TEST(JpegGlue, PictureOverTheOutputLimitIsRefusedBeforeDecoding) {
  const Bytes jpeg = Encode(Gradient(64, 64, 3), 64, 64, 3, JPEG_CS_RGB, 80);
  const int32_t old = SetCodecOutputLimit(1000);
  const Decoded d = Decode(jpeg);
  // Put back before the check, so that later tests run with the limit they expect.
  SetCodecOutputLimit(old);
  EXPECT_EQ(d.rc, 1);
}

TEST(JpegGlue, DctStepsThroughTheDispatcher) {
  const Bytes px = Gradient(16, 8, 3);
  FilterParamsTD p;
  p.kind = FILTER_DCT;
  p.columns = 16;
  p.rows = 8;
  p.colors = 3;
  p.blackIs1 = 80;
  codectest::Buffer raw(px), jpeg;
  ASSERT_EQ(EncodeFilterData(raw.get(), jpeg.get(), &p, 0), CODEC_OK);
  const Bytes enc = jpeg.bytes();
  ASSERT_GT(enc.size(), 2u);
  EXPECT_EQ(enc[0], 0xFF);
  EXPECT_EQ(enc[1], 0xD8);
  // Only the kind is set: the picture's size and component count have to come from the JPEG data
  // itself, giving 16 * 8 * 3 = 384 bytes.
  FilterParamsTD d;
  d.kind = FILTER_DCT;
  codectest::Buffer in(enc), out;
  ASSERT_EQ(DecodeFilterData(in.get(), out.get(), &d), CODEC_OK);
  EXPECT_EQ(out.bytes().size(), px.size());
  codectest::Buffer bad(codectest::B("garbage")), none;
  EXPECT_EQ(DecodeFilterData(bad.get(), none.get(), &d), CODEC_ERR_DCT);
}

}  // namespace
