/*
 * Runs DecodeRaster and its header-only counterpart on small pictures built in memory, and checks
 * sizes, component counts, kinds, samples and return codes. Flat-colour pixels from Fill go
 * through Jpeg into a JPEG file image; since that coding is lossy, ExpectNear compares the decoded
 * samples within a tolerance. BMP samples are compared exactly. Requests choose the output kind, a
 * target size, a byte limit or a layout without samples, and a result object is often reused, so a
 * decode must replace what the previous one left there.
 */
#include "pictorin/raster_decode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "bytes/memory_stream.h"
#include "decode/jpeg_glue.h"
#include "pictorin/strip_bitmap.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes into a memory stream and copies the stream out into a vector. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value.
Bytes Jpeg(const Bytes& px, int w, int h, int comps, int space) {
  void* s = MemFileOpen();
  EXPECT_EQ(EncodeJpegBasic(px.data(), w, h, comps, space, 95, s, 0), 0);
  // Back to the start, so that the read below begins with the first byte of the JPEG.
  MemFileSeek(s, 0, 0);
  Bytes out(static_cast<size_t>(MemStreamSize(static_cast<CMemoryStream*>(s))));
  MemFileRead(out.data(), 1, static_cast<int32_t>(out.size()), s);
  MemFileClose(s);
  return out;
}

Bytes Fill(int n, std::initializer_list<uint8_t> pixel) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), pixel);
  return out;
}

// Compares only the first want.size() bytes, here the first pixel. A failed ASSERT leaves this
// helper, not the calling test. The index in the message counts from 1, because i has already
// moved on when it is printed.
void ExpectNear(const Bytes& got, std::initializer_list<int> want, int tolerance) {
  ASSERT_GE(got.size(), want.size());
  size_t i = 0;
  for (int w : want) EXPECT_NEAR(got[i++], w, tolerance) << i;
}

TEST(RasterDecode, JpegKindsBecomeWhatTheCallerAsks) {
  // JPEG_CS_RGB describes the samples handed in; the file itself holds YCbCr, which is why
  // sourceKind differs from the RGB values that come out.
  const Bytes rgb = Jpeg(Fill(64, {200, 40, 10}), 8, 8, 3, JPEG_CS_RGB);
  qvgs::RasterTD r;
  ASSERT_EQ(qvgs::DecodeRaster(rgb.data(), rgb.size(), qvgs::RasterRequestTD(), &r), qvgs::RASTER_OK);
  EXPECT_EQ(r.sourceKind, qvgs::RASTER_YCBCR);
  EXPECT_EQ(r.components, 3);
  EXPECT_EQ(r.pixels.size(), 8u * 8u * 3u);
  ExpectNear(r.pixels, {200, 40, 10}, 3);

  // Our CMYK JPEGs carry the Adobe marker: inverted samples, kept as they are
  // or turned into RGB (inverted pure cyan is cyan).
  const Bytes cmyk = Jpeg(Fill(64, {0, 255, 255, 255}), 8, 8, 4, JPEG_CS_CMYK);
  ASSERT_EQ(qvgs::DecodeRaster(cmyk.data(), cmyk.size(), qvgs::RasterRequestTD(), &r), qvgs::RASTER_OK);
  EXPECT_EQ(r.sourceKind, qvgs::RASTER_CMYK);
  EXPECT_EQ(r.components, 4);
  ExpectNear(r.pixels, {0, 255, 255, 255}, 3);
  // In inverted samples 0 is full ink and 255 is none, so 0, 255, 255, 255 is full cyan without
  // black: 0, 255, 255 in RGB.
  qvgs::RasterRequestTD toRgb;
  toRgb.cmykTo = qvgs::RASTER_RGB;
  ASSERT_EQ(qvgs::DecodeRaster(cmyk.data(), cmyk.size(), toRgb, &r), qvgs::RASTER_OK);
  EXPECT_EQ(r.components, 3);
  ExpectNear(r.pixels, {0, 255, 255}, 3);

  qvgs::RasterRequestTD toGrey;
  toGrey.ycbcrTo = qvgs::RASTER_GRAY;
  // One byte per pixel now: 8 x 8 = 64, where the default request gave 192.
  ASSERT_EQ(qvgs::DecodeRaster(rgb.data(), rgb.size(), toGrey, &r), qvgs::RASTER_OK);
  EXPECT_EQ(r.components, 1);
  EXPECT_EQ(r.pixels.size(), 64u);

  int32_t w = 0, h = 0, kind = 0;
  EXPECT_EQ(qvgs::ReadJpegRasterHeader(cmyk.data(), cmyk.size(), &w, &h, &kind), qvgs::RASTER_OK);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(kind, qvgs::RASTER_CMYK);
}

// Without samples wanted a JPEG is answered from its header: the same sizes,
// kinds and byte count as its decode under every request, refusals alike,
// and nothing decoded.
TEST(RasterDecode, LayoutOnlyAnswersAsTheDecode) {
  struct Source {
    Bytes jpeg;
    const char* name;
  };
  // Width and height differ in each valid picture, so swapped sizes would show.
  const Source sources[] = {
      {Jpeg(Fill(6 * 5, {77}), 6, 5, 1, JPEG_CS_GRAY), "grey"},
      {Jpeg(Fill(7 * 3, {200, 40, 10}), 7, 3, 3, JPEG_CS_RGB), "YCbCr"},
      {Jpeg(Fill(9 * 4, {0, 255, 30, 255}), 9, 4, 4, JPEG_CS_CMYK), "CMYK"},
      {Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 3, 1}, "broken header"},
  };
  // The first request keeps its defaults.
  qvgs::RasterRequestTD requests[5];
  requests[1].ycbcrTo = qvgs::RASTER_GRAY;
  requests[2].cmykTo = qvgs::RASTER_RGB;
  requests[2].grayTo = qvgs::RASTER_RGB;
  requests[3].ycbcrTo = qvgs::RASTER_CMYK;
  requests[3].grayTo = qvgs::RASTER_CMYK;
  // With default kinds this limit splits the sources: 6 x 5 grey needs 30 bytes, 7 x 3 YCbCr 63
  // and 9 x 4 CMYK 144.
  requests[4].outputLimit = 60;
  for (const Source& source : sources) {
    for (const qvgs::RasterRequestTD& request : requests) {
      SCOPED_TRACE(source.name);
      qvgs::RasterTD full, layout;
      const int fullRc = qvgs::DecodeRaster(source.jpeg.data(), source.jpeg.size(), request, &full);
      qvgs::RasterRequestTD blank = request;
      blank.samplesUnwanted = 1;
      // Read after the full decode, so that only the layout call can move the counter.
      const int64_t decodedBefore = qvgs::DecodedJpegCount();
      EXPECT_EQ(qvgs::DecodeRaster(source.jpeg.data(), source.jpeg.size(), blank, &layout), fullRc);
      EXPECT_EQ(qvgs::DecodedJpegCount(), decodedBefore);
      EXPECT_EQ(std::vector<int32_t>({layout.width, layout.height, layout.components, layout.kind, layout.sourceKind}),
                std::vector<int32_t>({full.width, full.height, full.components, full.kind, full.sourceKind}));
      // The buffer has the full decoded size even though its samples were not asked for.
      EXPECT_EQ(layout.pixels.size(), full.pixels.size());
    }
  }
}

TEST(RasterDecode, BmpPaletteRowsAndAreaAverage) {
  // 4 x 2, 8 bits, grey palette, bottom-up: bottom row 0, 0, 100, 100; top row 200 ...
  const Bytes top = {200, 200, 50, 50};
  const Bytes bottom = {0, 0, 100, 100};
  Bytes palette;
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
  // A bottom-up file stores the last row first. Four 8-bit pixels fill a 4-byte row exactly, so no
  // padding is needed.
  Bytes pixels = bottom;
  pixels.insert(pixels.end(), top.begin(), top.end());
  std::vector<uint8_t> bmp;
  ASSERT_TRUE(qvgs::WriteBmpFile(4, 2, 8, palette.data(), palette.size(), pixels.data(), pixels.size(), &bmp));
  qvgs::RasterTD r;
  ASSERT_EQ(qvgs::DecodeRaster(bmp.data(), bmp.size(), qvgs::RasterRequestTD(), &r), qvgs::RASTER_OK);
  EXPECT_EQ(r.sourceKind, qvgs::RASTER_GRAY);
  EXPECT_EQ(r.pixels, (Bytes{200, 200, 50, 50, 0, 0, 100, 100}));
  qvgs::RasterRequestTD half;
  half.targetWidth = 2;
  half.targetHeight = 1;
  // Each target pixel averages a 2 x 2 block: (200 + 200 + 0 + 0) / 4 = 100 and (50 + 50 + 100 +
  // 100) / 4 = 75.
  ASSERT_EQ(qvgs::DecodeRaster(bmp.data(), bmp.size(), half, &r), qvgs::RASTER_OK);
  EXPECT_EQ(r.pixels, (Bytes{100, 75}));
  // Rows the file does not hold are refused, not read.
  bmp.resize(bmp.size() - 1);
  EXPECT_EQ(qvgs::DecodeRaster(bmp.data(), bmp.size(), qvgs::RasterRequestTD(), &r), qvgs::RASTER_ERR_FORMAT);
}

TEST(RasterDecode, BrokenOrOversizedInputAnswersACode) {
  qvgs::RasterTD r;
  // A start-of-image marker, then a frame header whose length of 3 leaves one byte of content, too
  // few for the picture sizes.
  const Bytes junk = {0xFF, 0xD8, 0xFF, 0xC0, 0, 3, 1};
  EXPECT_EQ(qvgs::DecodeRaster(junk.data(), junk.size(), qvgs::RasterRequestTD(), &r), qvgs::RASTER_ERR_FORMAT);
  const Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_EQ(qvgs::DecodeRaster(text.data(), text.size(), qvgs::RasterRequestTD(), &r), qvgs::RASTER_ERR_FORMAT);
  const Bytes rgb = Jpeg(Fill(64, {1, 2, 3}), 8, 8, 3, JPEG_CS_RGB);
  qvgs::RasterRequestTD small;
  // The decode needs 8 x 8 x 3 = 192 bytes, so a sound JPEG is refused for its size alone, with a
  // different code from broken data.
  small.outputLimit = 100;
  EXPECT_EQ(qvgs::DecodeRaster(rgb.data(), rgb.size(), small, &r), qvgs::RASTER_ERR_LIMIT);
}

}  // namespace
