// Inline images: where the scan ends the data, and the image items the
// reader makes of them (sizes, palettes, stencils, drops), with the content
// after EI still read.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include <dovrel/pdf_content.h>

#include "png_test_util.h"
#include "../content/content_test_util.h"
#include "content/content_run.h"
#include "content/inline_image.h"
#include "graphics/colour_space_list.h"
#include "graphics/colour_types.h"
#include "pictorin/raster_decode.h"

namespace {

using contenttest::ContentDoc;
using Bytes = std::vector<uint8_t>;

// Names a space of `family` as resource `name` on the context's page.
void AddPageSpace(ContentDoc* doc, const char* name, int32_t family) {
  doc->ctx.colour.colorSpaces.emplace_back();
  doc->ctx.colour.colorSpaces.back().family = family;
  RegisterColorSpaceName(&doc->ctx.colour.colorSpaces.back(), name, doc->ctx.doc.currentPage);
}

// Offset the scan leaves for content that starts with "BI".
int32_t ScanEnd(ContentDoc* doc, const std::string& content) {
  ByteBufferTD buffer{};
  EXPECT_EQ(AppendByteBuffer(&buffer, content.data(), static_cast<int32_t>(content.size())), Status::kOk);
  int32_t position = 2;
  ContentRunTD run(&doc->ctx);
  EXPECT_EQ(ToPdfResult(ScanInlineImage(run, &buffer, &position)), PDF_OK);
  FreeByteBuffer(&buffer);
  return position;
}

// Top-down RGB pixels of an image item's file.
Bytes Pixels(const ImgTD& image, int* width, int* height) {
  const Bytes file(image.data.data, image.data.data + image.data.length);
  if (image.dataForm == IMAGE_PNG || image.dataForm == IMAGE_MASK_PNG) {
    pngtest::PngImage png = pngtest::ReadPngRgba(file);
    *width = png.width;
    *height = png.height;
    Bytes rgb;
    for (size_t i = 0; i + 3 < png.rgba.size(); i += 4) rgb.insert(rgb.end(), png.rgba.begin() + i, png.rgba.begin() + i + 3);
    return rgb;
  }
  qvgs::RasterRequestTD request;
  request.grayTo = qvgs::RASTER_RGB;
  qvgs::RasterTD raster;
  if (qvgs::DecodeRaster(file.data(), file.size(), request, &raster) != qvgs::RASTER_OK) return {};
  *width = raster.width;
  *height = raster.height;
  return raster.pixels;
}

std::string Stored(const std::string& raw) {
  uLongf size = compressBound(raw.size());
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                      raw.size(), 0),
            Z_OK);
  out.resize(size);
  return out;
}

TEST(InlineImageScan, EndsTheDataWhereItsSizeOrAStandaloneEiSays) {
  struct Case {
    const char* what;
    const char* space;  // the /CS value
    std::string data;   // after "ID "
    size_t endAt;       // offset of the expected "EI" within data
  };
  // 12 bytes of data, a standalone EI, 12 more, and another EI at 24.
  const std::string twoEnds = "ABCDEFGH EI XXXXXXXXXXXXXXX EI Q";
  const Case cases[] = {
      {"a device grey space meets EI after 8 bytes", "/G", twoEnds, 9},
      {"a one-component resource counts one", "/R1", twoEnds, 9},
      {"a three-component resource counts three", "/R3", "ABCDEFGH EI XXXXXXXXXXXX EI Q", 25},
      {"an unknown name tries 24, then one component", "/Rx", "ABCDEFGH EI Q", 9},
      {"an Indexed array counts one", "[/I /RGB 1 <FF000000FF00>]", twoEnds, 9},
      {"no EI where the size says: the first standalone one", "/G", "ABCDEFGHIJ EI Q", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContentDoc doc;
    AddPageSpace(&doc, "R1", CS_CALGRAY);
    AddPageSpace(&doc, "R3", CS_CALRGB);
    const std::string head = std::string("BI /W 4 /H 2 /BPC 8 /CS ") + c.space + " ID ";
    EXPECT_EQ(ScanEnd(&doc, head + c.data), static_cast<int32_t>(head.size() + c.endAt));
  }
}

// The size the scan takes from keys written twice: the full spelling wins
// over its abbreviation, and a stencil mask is one bit of one component,
// wherever each is written.
TEST(InlineImageScan, RivalKeysGiveOneSizeWhateverTheirOrder) {
  // Two bytes of data and a standalone EI; another EI after 16 bytes.
  const std::string data = "AB EI XXXXXXXXXX EI Q";
  struct Case {
    const char* dict;
    size_t endAt;  // offset of the expected "EI" within data
  };
  const Case cases[] = {
      {"/W 16 /Width 2 /H 1 /BPC 8 /CS /G", 3},
      {"/Width 2 /W 16 /H 1 /BPC 8 /CS /G", 3},
      {"/Width 16 /H 1 /Height 1 /BPC 8 /CS /G", 17},
      {"/W 16 /H 1 /BPC 8 /CS /G /IM true", 3},
      {"/IM true /W 16 /H 1 /BPC 8 /CS /G", 3},
      {"/ImageMask false /W 16 /H 1 /BPC 8 /CS /G", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    ContentDoc doc;
    const std::string head = std::string("BI ") + c.dict + " ID ";
    EXPECT_EQ(ScanEnd(&doc, head + data), static_cast<int32_t>(head.size() + c.endAt));
  }
}

TEST(InlineImageScan, FilteredDataEndAtTheFirstStandaloneEi) {
  ContentDoc doc;
  // Stored deflate keeps "EI" bytes of the samples as they are.
  const std::string data = Stored("xEIxEI.EI\nxEI");
  ASSERT_NE(data.find("EI"), std::string::npos);
  for (const char* after : {" EI Q", " EI BT", "\nEI q", " EI"}) {
    const std::string head = "BI /W 13 /H 1 /F /Fl ID ";
    EXPECT_EQ(ScanEnd(&doc, head + data + after), static_cast<int32_t>(head.size() + data.size() + 1)) << after;
  }
  // No standalone EI: the rest of the content.
  const std::string cut = "BI /W 4 /H 1 /F /AHx ID 00ff00ffEIQ";
  EXPECT_EQ(ScanEnd(&doc, cut), static_cast<int32_t>(cut.size()));
  // Bits of 0 per component: refused, no data taken.
  const std::string zero = "BI /W 4 /H 1 /BPC 0 ID ";
  EXPECT_EQ(ScanEnd(&doc, zero + "abcd EI"), static_cast<int32_t>(zero.size()));
}

// Content with one inline image, then a path that must still be read.
struct ImageCase {
  const char* what;
  std::string image;  // BI ... EI
  bool arrives;
};

TEST(InlineImageReader, ImagesArriveOrAreDroppedAndThePageGoesOn) {
  const std::string grey12 = "000102030405060708090a0b";
  const ImageCase cases[] = {
      {"abbreviated hex filter", "BI /W 4 /H 3 /BPC 8 /CS /G /F /AHx ID " + grey12 + "> EI", true},
      {"full hex filter name", "BI /Width 4 /Height 3 /BitsPerComponent 8 /ColorSpace /DeviceGray "
                               "/Filter /ASCIIHexDecode ID " + grey12 + "> EI", true},
      {"filter array", "BI /W 4 /H 3 /BPC 8 /CS /G /F [/AHx] ID " + grey12 + "> EI", true},
      {"unknown filter", "BI /W 4 /H 3 /BPC 8 /CS /G /F /Flx ID " + grey12 + "> EI", false},
      {"unfiltered RGB", "BI /W 2 /H 2 /BPC 8 /CS /RGB ID " + std::string(12, 'a') + " EI", true},
      {"fewer than 10 bytes", "BI /W 3 /H 3 /BPC 8 /CS /G ID " + std::string(9, 'a') + " EI", false},
      {"nine Decode numbers", "BI /W 4 /H 3 /BPC 8 /CS /G /D [1 0 1 0 1 0 1 0 1] /F /AHx ID " + grey12 + "> EI",
       true},
      {"a broken Flate stream", "BI /W 4 /H 3 /BPC 8 /CS /G /F /Fl ID xyzxyzxyzxyz EI", false},
      {"no sizes", "BI /CS /G /F /AHx ID " + grey12 + "> EI", false},
      {"a size beyond the limit", "BI /W 100000000 /H 100000000 /CS /G /F /AHx ID 00> EI", false},
      {"no ID", "BI /W 4 /H 3 /CS /G EI", false},
      {"inside a text object", "BT BI /W 4 /H 3 /BPC 8 /CS /G /F /AHx ID " + grey12 + "> EI ET", true},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.what);
    ContentDoc doc;
    ASSERT_EQ(doc.Run(c.image + " 0 0 5 5 re f"), PDF_OK);
    EXPECT_EQ(doc.ctx.page.images.size(), c.arrives ? 1u : 0u);
    ASSERT_EQ(doc.paths().size(), 1u);
    EXPECT_FLOAT_EQ(doc.paths()[0].segments[0].x1, 5.0f);
  }
}

TEST(InlineImageReader, UnknownFilterAnswersForTheImageOnly) {
  ContentDoc doc;
  const std::string copy = " /W 4 /H 3 /CS /G /F /Flx ID 00112233445566778899aabb";
  ByteBufferTD bytes{};
  ASSERT_EQ(AppendByteBuffer(&bytes, copy.data(), static_cast<int32_t>(copy.size())), Status::kOk);
  EXPECT_EQ(ToPdfResult(ReadInlineImage(&doc.ctx, &bytes, MatrixTD{1, 0, 0, 1, 0, 0})), PDF_ERR_FILTER);
  FreeByteBuffer(&bytes);
  EXPECT_TRUE(doc.ctx.page.images.empty());
}

TEST(InlineImageReader, PixelsFollowTheSpace) {
  struct Case {
    const char* what;
    std::string image;
    std::vector<uint8_t> firstTwo;  // RGB of pixels 0 and 1
  };
  // 4 x 3 samples of index 0, 1, 0, 1, ...
  const std::string indices = "000100010001000100010001";
  const Case cases[] = {
      {"Indexed over RGB", "BI /W 4 /H 3 /BPC 8 /CS [/I /RGB 1 <FF000000FF00>] /F /AHx ID " + indices + "> EI",
       {255, 0, 0, 0, 255, 0}},
      {"Indexed over grey written inline", "BI /W 4 /H 3 /BPC 8 /CS [/Indexed /DeviceGray 1 <00FF>] /F /AHx ID " +
                                               indices + "> EI",
       {0, 0, 0, 255, 255, 255}},
      {"Indexed over CMYK", "BI /W 4 /H 3 /BPC 8 /CS [/I /CMYK 1 <00000000000000FF>] /F /AHx ID " + indices + "> EI",
       {255, 255, 255, 0, 0, 0}},
      {"a literal lookup", "BI /W 4 /H 3 /BPC 8 /CS [/I /G 1 (\\000\\377)] /F /AHx ID " + indices + "> EI",
       {0, 0, 0, 255, 255, 255}},
      {"grey samples", "BI /W 4 /H 3 /BPC 8 /CS /G /F /AHx ID 10ff" + indices + "> EI", {16, 16, 16, 255, 255, 255}},
      {"a key named ID", "BI /W 4 /H 3 /BPC 8 /CS /G /ID 5 /F /AHx ID 10ff" + indices + "> EI",
       {16, 16, 16, 255, 255, 255}},
      {"a value named ID", "BI /W 4 /H 3 /BPC 8 /CS /G /Name /ID /F /AHx ID 10ff" + indices + "> EI",
       {16, 16, 16, 255, 255, 255}},
      {"unfiltered samples that begin with white space",
       "BI /W 4 /H 3 /BPC 8 /CS /G ID \n\xff" + std::string(10, 'a') + "\nEI", {10, 10, 10, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ContentDoc doc;
    ASSERT_EQ(doc.Run(c.image), PDF_OK);
    ASSERT_EQ(doc.ctx.page.images.size(), 1u);
    const ImgTD& image = doc.ctx.page.images[0];
    EXPECT_FLOAT_EQ(image.sampleWidth, 4.0f);
    EXPECT_FLOAT_EQ(image.sampleHeight, 3.0f);
    int w = 0, h = 0;
    const Bytes px = Pixels(image, &w, &h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 3);
    ASSERT_GE(px.size(), 6u);
    EXPECT_EQ(Bytes(px.begin(), px.begin() + 6), c.firstTwo);
  }
}

TEST(InlineImageReader, StencilMaskTakesTheFillColour) {
  ContentDoc doc;
  // 8 x 10, one bit a pixel: the first column painted (0), the rest not.
  std::string rows;
  for (int i = 0; i < 10; ++i) rows += "7f";
  ASSERT_EQ(doc.Run("0 0 1 rg BI /IM true /W 8 /H 10 /F /AHx ID " + rows + "> EI"), PDF_OK);
  ASSERT_EQ(doc.ctx.page.images.size(), 1u);
  const ImgTD& image = doc.ctx.page.images[0];
  EXPECT_EQ(image.dataForm, IMAGE_MASK_PNG);
  const pngtest::PngImage png =
      pngtest::ReadPngRgba(Bytes(image.data.data, image.data.data + image.data.length));
  ASSERT_TRUE(png.parsed);
  ASSERT_EQ(png.width, 8);
  ASSERT_EQ(png.height, 10);
  EXPECT_EQ(Bytes(png.rgba.begin(), png.rgba.begin() + 4), (Bytes{0, 0, 255, 255}));
  EXPECT_EQ(png.rgba[7], 0);  // the second pixel is not painted
}

TEST(InlineImageReader, PageFlagWithoutColourSpacesMakesNoImage) {
  ContentDoc doc;
  doc.SetPageFlags(PAGEOPT_NO_COLORSPACES);
  ASSERT_EQ(doc.Run("BI /W 4 /H 3 /CS /G /F /AHx ID 000102030405060708090a0b> EI 0 0 5 5 re f"), PDF_OK);
  EXPECT_TRUE(doc.ctx.page.images.empty());
  EXPECT_EQ(doc.paths().size(), 1u);
}

}  // namespace
