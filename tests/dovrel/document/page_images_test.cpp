// Image XObjects of a page delivered as kind-2 items whose bytes are whole
// files: the document's JPEG, re-encoded JPEG, BMP, PNG with transparency.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <lcms2.h>
#include <png.h>

#include <sstream>

#include "bytes/memory_stream.h"
#include "decode/jpeg_glue.h"
#include "decode/jpx_glue.h"
#include "graphics/colour_conversion.h"
#include "../graphics/colour_test_util.h"
#include "../graphics/png_test_util.h"
#include "page_test_util.h"
#include "platform/pictorin/lzw_test_encoder.h"
#include "support/test_paths.h"
#include "pictorin/raster_decode.h"

#include <dovrel/pdf_colour.h>

namespace {

using pagetest::OpenPage;
using Bytes = std::vector<uint8_t>;

std::string Jpeg(const Bytes& px, int w, int h, int comps, int space) {
  void* s = MemFileOpen();
  EXPECT_EQ(EncodeJpegBasic(px.data(), w, h, comps, space, 90, s, 0), 0);
  MemFileSeek(s, 0, 0);
  std::string out(static_cast<size_t>(MemStreamSize(static_cast<CMemoryStream*>(s))), '\0');
  MemFileRead(out.data(), 1, static_cast<int32_t>(out.size()), s);
  MemFileClose(s);
  return out;
}

Bytes Repeat(int n, std::initializer_list<uint8_t> px) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), px);
  return out;
}

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }



// RGBA pixels of a PNG, top-down.
Bytes PngPixels(const Bytes& file, int* width, int* height) {
  pngtest::PngImage png = pngtest::ReadPngRgba(file);
  if (!png.parsed) ADD_FAILURE() << "no PNG";
  *width = png.width;
  *height = png.height;
  return png.rgba;
}

// One page whose resources name the given images /Im0, /Im1, ...
std::string PageWith(testkit::PdfBuilder& b, const std::vector<testkit::Ref>& images, const std::string& content,
                     const std::string& extraResources = "") {
  std::string xobjects;
  for (size_t i = 0; i < images.size(); ++i) xobjects += "/Im" + std::to_string(i) + " " + images[i].R() + " ";
  testkit::PageSpec page;
  page.resources = "<< /XObject << " + xobjects + ">> " + extraResources + ">>";
  page.content = content;
  testkit::AddDocument(b, {page});
  return b.Build();
}

struct ImageItem {
  ImgTD image;
  Bytes bytes;
};

// The image items of the page with copies of their bytes (the next call
// frees the item's own).
std::vector<ImageItem> Images(OpenPage& page) {
  std::vector<ImageItem> out;
  page.cursor = 0;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(page.Next(), PDF_OK);
    if (page.item.kind == CONTENT_IMAGE) {
      const ByteBufferTD& d = page.item.image.data;
      out.push_back({page.item.image, d.data ? Bytes(d.data, d.data + d.length) : Bytes()});
      out.back().image.data = ByteBufferTD{};
    }
    if (pagetest::IsEndKind(page.item.kind)) break;
  }
  return out;
}

TEST(PageImagesTest, RgbJpegDrawnTwiceStaysTheDocumentsBytes) {
  testkit::PdfBuilder b;
  const std::string jpeg = Jpeg(Repeat(64, {200, 30, 10}), 8, 8, 3, JPEG_CS_RGB);
  const auto im = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                           "/Filter /DCTDecode >>",
                           jpeg);
  OpenPage page(PageWith(b, {im}, "q 80 0 0 40 10 20 cm /Im0 Do Q q 0 30 -60 0 100 200 cm /Im0 Do Q"));
  ASSERT_EQ(page.beginResult, 0);
  const int64_t decodedBefore = qvgs::DecodedJpegCount();
  const auto items = Images(page);
  EXPECT_EQ(qvgs::DecodedJpegCount(), decodedBefore);  // handed on, never decoded
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].image.dataForm, IMAGE_JPEG);
  EXPECT_EQ(Str(items[0].bytes), jpeg);
  EXPECT_EQ(items[1].bytes, items[0].bytes);
  EXPECT_FLOAT_EQ(items[0].image.scaleX, 10.0f);
  EXPECT_FLOAT_EQ(items[0].image.scaleY, 5.0f);
  // Turned a quarter: [0 w -h 0 x y] gives w / Width and h / Height.
  EXPECT_FLOAT_EQ(items[1].image.scaleX, 30.0f / 8);
  EXPECT_FLOAT_EQ(items[1].image.scaleY, 60.0f / 8);
  EXPECT_NE(items[0].image.id, items[1].image.id);
  EXPECT_EQ(page.ctx()->page.imageCache.size(), 1u);
}

// An image drawn on several pages is decoded once per document; every page
// still gets the same item, and a damaged one is dropped on every page where
// it is decoded (without pixels its data is not looked at).
TEST(PageImagesTest, ImagesDrawnOnSeveralPagesGiveTheSameItems) {
  for (const int flags : {0, static_cast<int>(PAGEOPT_NO_IMAGE_PIXELS)}) {
    SCOPED_TRACE(flags);
    testkit::PdfBuilder b;
    Bytes rgb;
    for (int i = 0; i < 12 * 5; ++i) rgb.insert(rgb.end(), {static_cast<uint8_t>(i * 4), 90, static_cast<uint8_t>(255 - i)});
    testkit::StreamOpts flate;
    flate.encoding = testkit::Flate;
    const auto logo = b.Stream("<< /Subtype /Image /Width 12 /Height 5 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                               Str(rgb), flate);
    testkit::StreamOpts garbage;
    garbage.filter = "/FlateDecode";
    const auto broken = b.Stream("<< /Subtype /Image /Width 12 /Height 5 /ColorSpace /DeviceGray "
                                 "/BitsPerComponent 8 >>",
                                 "not deflated at all", garbage);
    testkit::PageSpec page;
    page.resources = "<< /XObject << /Im0 " + logo.R() + " /Im1 " + broken.R() + " >> >>";
    page.content = "q 24 0 0 10 5 5 cm /Im0 Do /Im1 Do Q";
    testkit::PageSpec moved = page;
    moved.content = "q 12 0 0 5 100 200 cm /Im1 Do /Im0 Do Q";
    testkit::AddDocument(b, {page, moved, page});
    OpenPage open(b.Build(), 1, flags);
    ASSERT_EQ(open.beginResult, 0);
    // The logo's items, and how many the broken image gave.
    const auto logoItems = [&](auto items, size_t* others) {
      const auto kept = std::remove_if(items.begin(), items.end(),
                                       [&](const auto& item) { return item.image.objectNumber != logo.num; });
      *others = static_cast<size_t>(items.end() - kept);
      items.erase(kept, items.end());
      return items;
    };
    const size_t brokenItems = flags == 0 ? 0u : 1u;
    size_t others = 0;
    const auto first = logoItems(Images(open), &others);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(others, brokenItems);
    for (int number : {2, 3}) {
      SCOPED_TRACE(number);
      EXPECT_EQ(open.End(), PDF_OK);
      ASSERT_EQ(open.Begin(number, flags), 0);
      const auto again = logoItems(Images(open), &others);
      EXPECT_EQ(others, brokenItems);
      ASSERT_EQ(again.size(), 1u);
      EXPECT_EQ(again[0].bytes, first[0].bytes);
      EXPECT_EQ(again[0].image.dataForm, first[0].image.dataForm);
      EXPECT_EQ(again[0].image.sampleWidth, 12.0f);
      EXPECT_EQ(again[0].image.objectNumber, logo.num);
      EXPECT_FLOAT_EQ(again[0].image.x, number == 2 ? 100.0f : 5.0f);
      EXPECT_FLOAT_EQ(again[0].image.scaleX, number == 2 ? 1.0f : 2.0f);
    }
  }
}

TEST(PageImagesTest, SamplesBecomeBitmapsAndJpegs) {
  testkit::PdfBuilder b;
  // Misspelt key, as some producers write it.
  const auto rgb = b.Stream("<< /Subtype /Image /Width 3 /Height 2 /XolorSpace /DeviceRGB /BitsPerComponent 8 >>",
                            Str(Repeat(6, {1, 2, 3})));
  testkit::StreamOpts flate;
  flate.encoding = testkit::Flate;
  const auto cmyk = b.Stream("<< /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceCMYK /BitsPerComponent 8 >>",
                             Str(Repeat(16, {255, 0, 0, 0})), flate);
  const auto mono = b.Stream("<< /Subtype /Image /Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                             "/Decode [1 0] >>",
                             std::string("\x0F", 1));
  const auto indexed = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                                "/ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] >>",
                                std::string("\x00\x01", 2));
  OpenPage page(PageWith(b, {rgb, cmyk, mono, indexed},
                         "q 3 0 0 2 0 0 cm /Im0 Do Q q 4 0 0 4 0 0 cm /Im1 Do Q q 8 0 0 1 0 0 cm /Im2 Do Q "
                         "q 2 0 0 1 0 0 cm /Im3 Do Q"));
  ASSERT_EQ(page.beginResult, 0);
  const auto items = Images(page);
  ASSERT_EQ(items.size(), 4u);
  const Bytes bmp = items[0].bytes;
  EXPECT_EQ(items[0].image.dataForm, IMAGE_BITMAP);
  ASSERT_EQ(bmp.size(), 54u + 2u * 12u);
  EXPECT_EQ((Bytes{bmp[54], bmp[55], bmp[56]}), (Bytes{3, 2, 1}));

  // CMYK goes out as a 4-component JPEG of inverted samples.
  EXPECT_EQ(items[1].image.dataForm, IMAGE_JPEG);
  const Bytes jpeg = items[1].bytes;
  qvgs::RasterTD raster;
  ASSERT_EQ(qvgs::DecodeRaster(jpeg.data(), jpeg.size(), qvgs::RasterRequestTD(), &raster), qvgs::RASTER_OK);
  EXPECT_EQ(raster.components, 4);
  EXPECT_NEAR(raster.pixels[0], 0, 3);
  EXPECT_NEAR(raster.pixels[1], 255, 3);

  // Decode [1 0] swaps the two palette entries: white first.
  const Bytes monoBmp = items[2].bytes;
  ASSERT_GE(monoBmp.size(), 62u);
  EXPECT_EQ((Bytes(monoBmp.begin() + 54, monoBmp.begin() + 62)), (Bytes{255, 255, 255, 0, 0, 0, 0, 0}));

  const Bytes idx = items[3].bytes;
  ASSERT_GE(idx.size(), 54u + 8u);
  EXPECT_EQ((Bytes(idx.begin() + 54, idx.begin() + 62)), (Bytes{0, 0, 0xFF, 0, 0, 0xFF, 0, 0}));
}

// Masks become PNGs the same whether pixels are wanted or not (without, the
// PNGs are blank).
TEST(PageImagesTest, MasksBecomePngs) {
  for (const int flags : {0, static_cast<int>(PAGEOPT_NO_IMAGE_PIXELS)}) {
    SCOPED_TRACE(flags);
    testkit::PdfBuilder b;
    const auto stencil = b.Stream("<< /Subtype /Image /Width 8 /Height 1 /ImageMask true >>", std::string("\x0F", 1));
    const auto soft = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                               std::string("\x80\x10", 2));
    const auto base = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                               "/SMask " + soft.R() + " >>",
                               Str(Repeat(2, {10, 20, 30})));
    const auto keyed = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                                "/Mask [0 20 0 20 0 20] >>",
                                std::string("\x05\x05\x05\xC8\xC8\xC8", 6));
    OpenPage page(PageWith(b, {stencil, base, keyed},
                           "1 0 0 rg q 8 0 0 1 0 0 cm /Im0 Do Q q 2 0 0 1 0 0 cm /Im1 Do Q q 2 0 0 1 0 0 cm /Im2 Do Q"),
                    1, flags);
    ASSERT_EQ(page.beginResult, 0);
    const auto items = Images(page);
    ASSERT_EQ(items.size(), 3u);
    int w = 0, h = 0;
    EXPECT_EQ(items[0].image.dataForm, IMAGE_MASK_PNG);
    Bytes px = PngPixels(items[0].bytes, &w, &h);
    ASSERT_EQ(w, 8);
    if (flags == 0) {
      EXPECT_EQ((Bytes{px[0], px[1], px[2], px[3]}), (Bytes{255, 0, 0, 255}));  // painted in the fill colour
      EXPECT_EQ(px[7 * 4 + 3], 0);
    }

    EXPECT_EQ(items[1].image.dataForm, IMAGE_PNG);
    px = PngPixels(items[1].bytes, &w, &h);
    ASSERT_EQ(px.size(), 8u);
    if (flags == 0) {
      EXPECT_EQ(px, (Bytes{10, 20, 30, 0x80, 10, 20, 30, 0x10}));
    }

    EXPECT_EQ(items[2].image.dataForm, IMAGE_PNG);
    px = PngPixels(items[2].bytes, &w, &h);
    ASSERT_EQ(px.size(), 8u);
    if (flags == 0) {
      EXPECT_EQ(px[3], 0);
      EXPECT_EQ(px[7], 255);
    }
  }
}

// An image with both a soft mask and Mask takes the soft mask, wherever
// each is written.
TEST(PageImagesTest, SoftMaskWinsOverMaskWhateverTheirOrder) {
  struct Case {
    const char* what;
    const char* keys;  // the base image's masks; %S: the soft mask, %M: the stencil mask
  };
  const Case cases[] = {
      {"SMask before Mask", "/ColorSpace /DeviceRGB /SMask %S /Mask %M"},
      {"Mask before SMask", "/ColorSpace /DeviceRGB /Mask %M /SMask %S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    const auto soft = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                               std::string("\x80\x10", 2));
    const auto stencil = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /ImageMask true >>", std::string("\x40", 1));
    std::string keys = c.keys;
    for (const auto& [mark, ref] : {std::pair{"%S", soft.R()}, std::pair{"%M", stencil.R()}}) {
      if (const size_t at = keys.find(mark); at != std::string::npos) keys.replace(at, 2, ref);
    }
    const auto base = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 " + keys + " >>",
                               Str(Repeat(2, {10, 20, 30})));
    OpenPage page(PageWith(b, {base}, "q 2 0 0 1 0 0 cm /Im0 Do Q"));
    ASSERT_EQ(page.beginResult, 0);
    const auto items = Images(page);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].image.dataForm, IMAGE_PNG);
    int w = 0, h = 0;
    EXPECT_EQ(PngPixels(items[0].bytes, &w, &h), (Bytes{10, 20, 30, 0x80, 10, 20, 30, 0x10}));
  }
}

TEST(PageImagesTest, BrokenImagesCostOnlyThemselves) {
  for (const int flags : {0, static_cast<int>(PAGEOPT_NO_IMAGE_PIXELS)}) {
    SCOPED_TRACE(flags);
    testkit::PdfBuilder b;
    const auto jpeg = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                               "/Filter /DCTDecode >>",
                               std::string("\xFF\xD8\xFF\xC0\x00\x05 broken", 14));
    const auto jpx = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /Filter /JPXDecode >>",
                              std::string("\xFF\x4F\xFF\x51\x00\x02", 6));
    const auto unknown = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                                  "/BitsPerComponent 8 /Filter /NoSuchDecode >>",
                                  std::string(64, 'x'));
    const auto font = testkit::AddStandardFont(b, "Helvetica");
    OpenPage page(PageWith(b, {jpeg, jpx, unknown},
                           "q 8 0 0 8 0 0 cm /Im0 Do /Im1 Do /Im2 Do Q 0 0 10 10 re f BT /F1 12 Tf 50 50 Td (Hi) Tj ET",
                           "/Font << /F1 " + font.R() + " >>"),
                  1, flags);
    ASSERT_EQ(page.beginResult, 0);
    int paths = 0, texts = 0, images = 0;
    for (const ContentItemTD& item : page.Walk()) {
      paths += item.kind == CONTENT_PATH;
      texts += item.kind == CONTENT_TEXT;
      images += item.kind == CONTENT_IMAGE;
    }
    EXPECT_EQ(images, 0);
    EXPECT_EQ(paths, 1);
    EXPECT_EQ(texts, 1);
  }
}

// Without pixels wanted a JPEG that must be decoded (CMYK, a Decode array)
// is read from its header: the same items, kinds, sizes and placements.
TEST(PageImagesTest, DecodedJpegsWithoutPixelsKeepTheirItems) {
  testkit::PdfBuilder b;
  const auto cmyk = b.Stream("<< /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                             "/Filter /DCTDecode >>",
                             Jpeg(Repeat(32, {10, 200, 30, 0}), 8, 4, 4, JPEG_CS_CMYK));
  const auto inverted = b.Stream("<< /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                                 "/Decode [1 0] /Filter /DCTDecode >>",
                                 Jpeg(Repeat(32, {90}), 8, 4, 1, JPEG_CS_GRAY));
  const auto broken = b.Stream("<< /Subtype /Image /Width 8 /Height 4 /ColorSpace /DeviceCMYK /BitsPerComponent 8 "
                               "/Filter /DCTDecode >>",
                               std::string("\xFF\xD8\xFF\xC0\x00\x05 broken", 14));
  const std::string doc =
      PageWith(b, {cmyk, inverted, broken}, "q 16 0 0 8 10 30 cm /Im0 Do /Im1 Do /Im2 Do Q q 0 8 -16 0 200 100 cm /Im0 Do Q");
  std::vector<ImageItem> items[2];
  for (const int flags : {0, static_cast<int>(PAGEOPT_NO_IMAGE_PIXELS)}) {
    const int64_t decodedBefore = qvgs::DecodedJpegCount();
    OpenPage page(doc, 1, flags);
    ASSERT_EQ(page.beginResult, 0);
    items[flags != 0] = Images(page);
    if (flags != 0) {
      EXPECT_EQ(qvgs::DecodedJpegCount(), decodedBefore);  // sized from their headers
    }
  }
  ASSERT_EQ(items[0].size(), 3u);  // the broken one is dropped either way
  ASSERT_EQ(items[1].size(), items[0].size());
  for (size_t i = 0; i < items[0].size(); ++i) {
    const ImgTD& f = items[0][i].image;
    const ImgTD& n = items[1][i].image;
    EXPECT_EQ(n.dataForm, f.dataForm);
    EXPECT_EQ(n.family, f.family);
    EXPECT_EQ(std::vector<float>({n.x, n.y, n.sampleWidth, n.sampleHeight, n.scaleX, n.scaleY}),
              std::vector<float>({f.x, f.y, f.sampleWidth, f.sampleHeight, f.scaleX, f.scaleY}));
    qvgs::RasterTD a, c;
    ASSERT_EQ(qvgs::DecodeRaster(items[0][i].bytes.data(), items[0][i].bytes.size(), {}, &a), qvgs::RASTER_OK);
    ASSERT_EQ(qvgs::DecodeRaster(items[1][i].bytes.data(), items[1][i].bytes.size(), {}, &c), qvgs::RASTER_OK);
    EXPECT_EQ(std::vector<int32_t>({c.width, c.height, c.components}), std::vector<int32_t>({a.width, a.height, a.components}));
  }
}

// Without pixels wanted a JPEG 2000 image is read from its headers: the same
// items, kinds, sizes and placements, and no full decode.
TEST(PageImagesTest, JpxImagesWithoutPixelsKeepTheirItems) {
  testkit::PdfBuilder b;
  std::vector<uint8_t> px(24 * 10 * 3);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 13);
  unsigned char* block = nullptr;
  int length = 0;
  ASSERT_EQ(EncodeJpeg2000(24, 10, 24, 8, 3, px.data(), 0, 0, &block, &length, 0, 100, 0, 0), 0);
  const std::string jp2(reinterpret_cast<const char*>(block), static_cast<size_t>(length));
  std::free(block);
  const auto rgb = b.Stream("<< /Subtype /Image /Width 24 /Height 10 /ColorSpace /DeviceRGB /Filter /JPXDecode >>", jp2);
  const auto grey = b.Stream("<< /Subtype /Image /Width 24 /Height 10 /Filter /JPXDecode >>", jp2);
  const auto broken = b.Stream("<< /Subtype /Image /Width 24 /Height 10 /Filter /JPXDecode >>", jp2.substr(0, 60));
  const std::string doc = PageWith(b, {rgb, grey, broken},
                                   "q 48 0 0 20 10 30 cm /Im0 Do Q q 0 24 -10 0 200 100 cm /Im1 Do Q "
                                   "q 48 0 0 20 10 300 cm /Im2 Do Q");
  std::vector<ImageItem> full, bare;
  {
    OpenPage page(doc);
    ASSERT_EQ(page.beginResult, 0);
    full = Images(page);
  }
  const int64_t before = DecodedJpeg2000Count();
  {
    OpenPage page(doc, 1, PAGEOPT_NO_IMAGE_PIXELS);
    ASSERT_EQ(page.beginResult, 0);
    bare = Images(page);
  }
  EXPECT_EQ(DecodedJpeg2000Count(), before);
  ASSERT_EQ(full.size(), 2u);  // the cut image is dropped either way
  ASSERT_EQ(bare.size(), full.size());
  for (size_t i = 0; i < full.size(); ++i) {
    const ImgTD& f = full[i].image;
    const ImgTD& n = bare[i].image;
    EXPECT_EQ(n.objectNumber, f.objectNumber);
    EXPECT_EQ(n.dataForm, f.dataForm);
    EXPECT_EQ(n.family, f.family);
    EXPECT_FLOAT_EQ(n.x, f.x);
    EXPECT_FLOAT_EQ(n.y, f.y);
    EXPECT_FLOAT_EQ(n.sampleWidth, f.sampleWidth);
    EXPECT_FLOAT_EQ(n.sampleHeight, f.sampleHeight);
    EXPECT_FLOAT_EQ(n.scaleX, f.scaleX);
    EXPECT_FLOAT_EQ(n.scaleY, f.scaleY);
    EXPECT_EQ(bare[i].bytes.size(), full[i].bytes.size());  // the same bitmap layout, blank
  }
}

TEST(PageImagesTest, SeparationImageConvertsOncePerTint) {
  testkit::PdfBuilder b;
  const auto tint = b.Object("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 1 0] /N 1 >>");
  // A million pixels holding three tints, in bands of 100 rows.
  std::string samples(1000 * 1000, '\0');
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = "\x00\x80\xFF"[(i / 100000) % 3];
  testkit::StreamOpts flate;
  flate.encoding = testkit::Flate;
  const auto im = b.Stream("<< /Subtype /Image /Width 1000 /Height 1000 /BitsPerComponent 8 "
                           "/ColorSpace [/Separation /Red /DeviceCMYK " + tint.R() + "] >>",
                           samples, flate);
  OpenPage page(PageWith(b, {im}, "q 100 0 0 100 0 0 cm /Im0 Do Q"));
  ASSERT_EQ(page.beginResult, 0);
  // The page is interpreted when it begins; the document converted nothing before.
  EXPECT_EQ(TintSampleConversions(page.ctx()->colour), 3);
  const auto items = Images(page);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].image.dataForm, IMAGE_JPEG);
  qvgs::RasterTD raster;
  ASSERT_EQ(qvgs::DecodeRaster(items[0].bytes.data(), items[0].bytes.size(), qvgs::RasterRequestTD(), &raster),
            qvgs::RASTER_OK);
  // Four values from a CMYK alternate: a CMYK JPEG in the inverted
  // convention (255 is no ink). Full tint: magenta and yellow ink.
  ASSERT_EQ(raster.components, 4);
  const uint8_t* full = raster.pixels.data() + 4 * (250 * 1000 + 500);
  EXPECT_NEAR(full[0], 255, 3);
  EXPECT_NEAR(full[1], 0, 3);
  EXPECT_NEAR(full[2], 0, 3);
  EXPECT_NEAR(full[3], 255, 3);
}

// A DeviceN image of two colorants whose tint transform leads into
// DeviceRGB, against the picture poppler's `pdfimages -png` gives for the
// first of these pages (fixtures/devicen_two_colorants.png): re-encoded, so
// within a mean of 6 and a 99th percentile of 32 per channel. The second
// page says the same with the alternate by reference and the tint transform
// written in place.
std::string DeviceNImagePage(bool inPlace) {
  testkit::PdfBuilder b;
  const std::string function = "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.1 0.5 0.9] /N 1 >>";
  const auto tint = b.Object(function);
  const auto rgb = b.Object("/DeviceRGB");
  constexpr int kWidth = 64, kHeight = 32;
  std::string samples;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      samples += static_cast<char>(x * 4);
      samples += static_cast<char>(y * 8);
    }
  }
  testkit::StreamOpts flate;
  flate.encoding = testkit::Flate;
  const std::string space = inPlace ? "[/DeviceN [/Spot1 /Spot2] " + rgb.R() + " " + function + "]"
                                    : "[/DeviceN [/Spot1 /Spot2] /DeviceRGB " + tint.R() + "]";
  const auto im = b.Stream("<< /Subtype /Image /Width 64 /Height 32 /BitsPerComponent 8 /ColorSpace " + space + " >>",
                           samples, flate);
  return PageWith(b, {im}, "q 64 0 0 32 0 0 cm /Im0 Do Q");
}

TEST(PageImagesTest, DeviceNImageMatchesPdfimages) {
  const std::string stored = testkit::ReadFileBytes(std::string(TABULON_SOURCE_DIR) +
                                                    "/tests/dovrel/document/fixtures/devicen_two_colorants.png");
  ASSERT_FALSE(stored.empty());
  int width = 0, height = 0;
  const Bytes expected = PngPixels(Bytes(stored.begin(), stored.end()), &width, &height);
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "alternate by reference, tint in place" : "alternate by name");
    OpenPage page(DeviceNImagePage(inPlace));
    ASSERT_EQ(page.beginResult, 0);
    const auto items = Images(page);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].image.dataForm, IMAGE_JPEG);
    qvgs::RasterTD raster;
    ASSERT_EQ(qvgs::DecodeRaster(items[0].bytes.data(), items[0].bytes.size(), qvgs::RasterRequestTD(), &raster),
              qvgs::RASTER_OK);
    ASSERT_EQ(raster.components, 3);
    ASSERT_EQ(raster.width, width);
    ASSERT_EQ(raster.height, height);
    std::vector<int> differences;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
      for (size_t k = 0; k < 3; ++k) differences.push_back(std::abs(raster.pixels[3 * i + k] - expected[4 * i + k]));
    std::sort(differences.begin(), differences.end());
    double sum = 0;
    for (int d : differences) sum += d;
    EXPECT_LE(sum / differences.size(), 6.0);
    EXPECT_LE(differences[differences.size() * 99 / 100], 32);
  }
}

// The same two colorants at every depth: 16 x 16 blocks (a re-encoded
// JPEG's colour unit, so its edges cost little) whose first tint
// runs through the values the depth holds, the second tint the other way.
// The type 2 function reads the first tint (as the picture above shows), so
// each block is C0 + t (C1 - C0) for t = value / largest value.
TEST(PageImagesTest, DeviceNImagesOfEveryDepthGoThroughTheTintTransform) {
  constexpr int kWidth = 64, kHeight = 32;
  const float c0[3] = {1, 1, 1}, c1[3] = {0.1f, 0.5f, 0.9f};
  for (const int bits : {1, 2, 4, 8}) {
    SCOPED_TRACE("bits per component " + std::to_string(bits));
    const int largest = (1 << bits) - 1;
    auto tint = [&](int x, int y) {
      const int block = x / 16 + 4 * (y / 16);
      return bits == 8 ? block * 32 : block % (largest + 1);
    };
    std::string samples;
    for (int y = 0; y < kHeight; ++y) {
      uint32_t acc = 0;
      int held = 0;
      for (int x = 0; x < kWidth; ++x) {
        for (const int v : {tint(x, y), largest - tint(x, y)}) {
          acc = (acc << bits) | static_cast<uint32_t>(v);
          held += bits;
          if (held >= 8) {
            held -= 8;
            samples += static_cast<char>((acc >> held) & 0xFF);
          }
        }
      }
    }
    testkit::PdfBuilder b;
    const auto fn = b.Object("<< /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.1 0.5 0.9] /N 1 >>");
    testkit::StreamOpts flate;
    flate.encoding = testkit::Flate;
    const auto im = b.Stream("<< /Subtype /Image /Width 64 /Height 32 /BitsPerComponent " + std::to_string(bits) +
                                 " /ColorSpace [/DeviceN [/Spot1 /Spot2] /DeviceRGB " + fn.R() + "] >>",
                             samples, flate);
    OpenPage page(PageWith(b, {im}, "q 64 0 0 32 0 0 cm /Im0 Do Q"));
    ASSERT_EQ(page.beginResult, 0);
    const auto items = Images(page);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].image.dataForm, IMAGE_JPEG);
    qvgs::RasterTD raster;
    ASSERT_EQ(qvgs::DecodeRaster(items[0].bytes.data(), items[0].bytes.size(), qvgs::RasterRequestTD(), &raster),
              qvgs::RASTER_OK);
    ASSERT_EQ(raster.components, 3);
    ASSERT_EQ(raster.width, kWidth);
    ASSERT_EQ(raster.height, kHeight);
    std::vector<int> differences;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const float t = static_cast<float>(tint(x, y)) / largest;
        for (int k = 0; k < 3; ++k) {
          const int expected = static_cast<int>((c0[k] + t * (c1[k] - c0[k])) * 255.0f);
          differences.push_back(std::abs(raster.pixels[3 * (y * kWidth + x) + k] - expected));
        }
      }
    }
    std::sort(differences.begin(), differences.end());
    double sum = 0;
    for (int d : differences) sum += d;
    EXPECT_LE(sum / differences.size(), 6.0);
    EXPECT_LE(differences[differences.size() * 99 / 100], 32);
  }
}

// An image whose Mask did not come (its object is missing) takes the inline
// stencil drawn next as its mask: one PNG, painted where the stencil is 0.
// Without a mask awaited the stencil is an image of its own.
TEST(PageImagesTest, InlineImageMasksTheImageThatAwaitsItsMask) {
  std::string stencil;
  for (int i = 0; i < 10; ++i) stencil += "7f";  // the first column 0, the rest 1
  const std::string inlineImage = " BI /IM true /W 8 /H 10 /F /AHx ID " + stencil + "> EI";
  struct Case {
    const char* what;
    const char* maskEntry;
    size_t items;
  };
  const Case cases[] = {
      {"mask awaited", "/Mask 99 0 R", 1},
      {"no mask named", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    const auto im = b.Stream(std::string("<< /Subtype /Image /Width 8 /Height 10 /ColorSpace /DeviceRGB "
                                         "/BitsPerComponent 8 ") + c.maskEntry + " >>",
                             Str(Repeat(80, {200, 30, 10})));
    OpenPage page(PageWith(b, {im}, "q 8 0 0 10 0 0 cm /Im0 Do" + inlineImage + " Q"));
    ASSERT_EQ(page.beginResult, 0);
    const auto items = Images(page);
    ASSERT_EQ(items.size(), c.items);
    if (c.items == 2) {
      EXPECT_EQ(items[1].image.dataForm, IMAGE_MASK_PNG);
      continue;
    }
    ASSERT_EQ(items[0].image.dataForm, IMAGE_PNG);
    int width = 0, height = 0;
    const Bytes rgba = PngPixels(items[0].bytes, &width, &height);
    ASSERT_EQ(width, 8);
    ASSERT_EQ(height, 10);
    EXPECT_EQ(Bytes(rgba.begin(), rgba.begin() + 4), (Bytes{200, 30, 10, 255}));
    EXPECT_EQ(rgba[7], 0);                 // the second pixel is not painted
    EXPECT_EQ(rgba[4 * 8 * 9 + 3], 255);  // the first column is painted in every row
  }
}

TEST(PageImagesTest, ThinJpegStripsJoinIntoOneBitmap) {
  testkit::PdfBuilder b;
  std::vector<testkit::Ref> strips;
  std::string content;
  for (int i = 0; i < 3; ++i) {
    const std::string jpeg = Jpeg(Repeat(40 * 4, {uint8_t(60 * i), 100, 200}), 40, 4, 3, JPEG_CS_RGB);
    strips.push_back(b.Stream("<< /Subtype /Image /Width 40 /Height 4 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                              "/Filter /DCTDecode >>",
                              jpeg));
    content += "q 40 0 0 4 100 " + std::to_string(500 - 4 * i) + " cm /Im" + std::to_string(i) + " Do Q ";
  }
  OpenPage page(PageWith(b, strips, content));
  ASSERT_EQ(page.beginResult, 0);
  const auto items = Images(page);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].image.dataForm, IMAGE_BITMAP);
  const Bytes bmp = items[0].bytes;
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[22], 12);  // three strips of four rows
}

// Mid grey 128 in the linear profile becomes about 188 in sRGB.
using colourtest::LinearRgbProfile;

qvgs::RasterTD Decoded(const Bytes& jpeg) {
  qvgs::RasterTD raster;
  EXPECT_EQ(qvgs::DecodeRaster(jpeg.data(), jpeg.size(), qvgs::RasterRequestTD(), &raster), qvgs::RASTER_OK);
  return raster;
}

TEST(PageImagesTest, ColourSpacesOfReencodedAndBitmapImages) {
  testkit::PdfBuilder b;
  // 4-bit CMYK: two bytes a pixel; cyan, then black.
  const auto nibbles = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceCMYK "
                                "/BitsPerComponent 4 >>",
                                std::string("\xF0\x00\x00\x0F", 4));
  // A spot colour whose alternate is CMYK: full tint is full cyan.
  const auto tint = b.Object("<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>");
  const auto spot = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 "
                             "/ColorSpace [/Separation /Spot /DeviceCMYK " + tint.R() + "] >>",
                             std::string(64, '\xFF'));
  // JPEG samples of an ICCBased space go through its profile.
  const auto icc = b.Stream("<< /N 3 >>", LinearRgbProfile());
  const auto iccJpeg = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode "
                                "/ColorSpace [/ICCBased " + icc.R() + "] >>",
                                Jpeg(Repeat(64, {128, 128, 128}), 8, 8, 3, JPEG_CS_RGB));
  // CMYK drawn upside down: the re-encoded rows are turned, as a bitmap's stay top-down.
  Bytes halves = Repeat(64, {255, 0, 0, 0});
  const Bytes black = Repeat(64, {0, 0, 0, 255});
  halves.insert(halves.end(), black.begin(), black.end());
  const auto flipped = b.Stream("<< /Subtype /Image /Width 8 /Height 16 /ColorSpace /DeviceCMYK "
                                "/BitsPerComponent 8 >>",
                                Str(halves));
  // A DeviceN space with more colorants than PDF allows: its pixel size is
  // not known, so no image rather than a wrong one.
  std::string colorants;
  for (int i = 0; i < 33; ++i) colorants += "/C" + std::to_string(i) + " ";
  const auto devicen = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                                "/ColorSpace [/DeviceN [" + colorants + "] /DeviceRGB " + tint.R() + "] >>",
                                std::string(66, '\x80'));
  OpenPage page(PageWith(b, {nibbles, spot, iccJpeg, flipped, devicen},
                         "q 2 0 0 1 0 0 cm /Im0 Do Q q 8 0 0 8 0 0 cm /Im1 Do Q q 8 0 0 8 0 0 cm /Im2 Do Q "
                         "q 8 0 0 -16 0 16 cm /Im3 Do Q q 2 0 0 1 0 0 cm /Im4 Do Q"));
  ASSERT_EQ(page.beginResult, 0);
  const auto items = Images(page);
  ASSERT_EQ(items.size(), 4u);

  EXPECT_EQ(items[0].image.dataForm, IMAGE_BITMAP);
  const Bytes bmp = items[0].bytes;
  ASSERT_EQ(bmp.size(), 54u + 8u);
  EXPECT_EQ(bmp[28], 24);
  EXPECT_EQ((Bytes(bmp.begin() + 54, bmp.begin() + 60)), (Bytes{255, 255, 0, 0, 0, 0}));

  // Four values from the tint transform: a CMYK JPEG in the inverted convention.
  EXPECT_EQ(items[1].image.dataForm, IMAGE_JPEG);
  qvgs::RasterTD r = Decoded(items[1].bytes);
  ASSERT_EQ(r.components, 4);
  EXPECT_NEAR(r.pixels[0], 0, 3);
  EXPECT_NEAR(r.pixels[1], 255, 3);
  EXPECT_NEAR(r.pixels[3], 255, 3);

  EXPECT_EQ(items[2].image.dataForm, IMAGE_JPEG);
  r = Decoded(items[2].bytes);
  ASSERT_EQ(r.components, 3);
  EXPECT_NEAR(r.pixels[0], 188, 4);

  EXPECT_EQ(items[3].image.dataForm, IMAGE_JPEG);
  r = Decoded(items[3].bytes);
  ASSERT_EQ(r.components, 4);
  ASSERT_EQ(r.height, 16);
  EXPECT_NEAR(r.pixels[3], 0, 3);                        // black on top
  EXPECT_NEAR(r.pixels[r.pixels.size() - 4], 0, 3);      // cyan below
  EXPECT_NEAR(r.pixels[r.pixels.size() - 1], 255, 3);
}

// Indexed samples written in the content arrive as the same samples of an
// image XObject do (a bitmap with the space's palette), whichever way the
// inline dictionary names the space or the data are encoded, small images
// too: fewer sample bytes than a speck's are still more colours.
TEST(PageImagesTest, IndexedInlineImagesArriveAsTheirXObjectForm) {
  const std::string rgbLookup = "<FF000000FF000000FFFFFFFF>";
  const std::string fourIndices("\x00\x01\x02\x03", 4);
  const std::string twelveIndices("\x00\x01\x02\x03\x03\x02\x01\x00\x01\x01\x02\x02", 12);
  std::string hex;
  for (const char c : twelveIndices) hex += "0" + std::to_string(static_cast<int>(c)) + " ";
  struct Case {
    const char* what;
    int width, height, bits;
    std::string inlineEntries;   // of BI ... ID
    std::string xobjectSpace;    // the XObject's /ColorSpace
    std::string inlineData;      // after ID
    std::string samples;         // the XObject's
    int depth;                   // of the bitmap
  };
  const Case cases[] = {
      {"abbreviated, hexadecimal lookup", 2, 2, 8, "/CS [/I /RGB 3 " + rgbLookup + "]",
       "[/Indexed /DeviceRGB 3 " + rgbLookup + "]", fourIndices, fourIndices, 8},
      {"full names, literal lookup", 2, 2, 8, "/ColorSpace [/Indexed /DeviceRGB 1 (\\377\\000\\000\\000\\000\\377)]",
       "[/Indexed /DeviceRGB 1 (\\377\\000\\000\\000\\000\\377)]", std::string("\x00\x01\x01\x00", 4),
       std::string("\x00\x01\x01\x00", 4), 8},
      {"a grey base", 2, 2, 8, "/CS [/I /G 1 <20E0>]", "[/Indexed /DeviceGray 1 <20E0>]",
       std::string("\x01\x00\x00\x01", 4), std::string("\x01\x00\x00\x01", 4), 8},
      {"a page resource", 2, 2, 8, "/CS /Pal", "/Pal", fourIndices, fourIndices, 8},
      {"one bit a sample", 8, 1, 1, "/CS /Pal", "/Pal", "\x5A", "\x5A", 1},
      {"hexadecimal samples", 4, 3, 8, "/CS [/I /RGB 3 " + rgbLookup + "] /F /AHx",
       "[/Indexed /DeviceRGB 3 " + rgbLookup + "]", hex + ">", twelveIndices, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    const std::string size =
        std::to_string(c.width) + " /Height " + std::to_string(c.height) + " /BitsPerComponent " + std::to_string(c.bits);
    const auto im = b.Stream("<< /Subtype /Image /Width " + size + " /ColorSpace " + c.xobjectSpace + " >>", c.samples);
    const std::string inlineImage = "BI /W " + std::to_string(c.width) + " /H " + std::to_string(c.height) + " /BPC " +
                                    std::to_string(c.bits) + " " + c.inlineEntries + " ID " + c.inlineData + " EI";
    OpenPage page(PageWith(b, {im}, "q 4 0 0 3 0 0 cm /Im0 Do Q q 4 0 0 3 0 0 cm " + inlineImage + " Q",
                           "/ColorSpace << /Pal [/Indexed /DeviceRGB 3 " + rgbLookup + "] >>"));
    ASSERT_EQ(page.beginResult, 0);
    const auto items = Images(page);
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0].image.dataForm, IMAGE_BITMAP);
    ASSERT_GT(items[0].bytes.size(), 28u);
    EXPECT_EQ(items[0].bytes[28], c.depth);  // bits per pixel
    EXPECT_EQ(items[1].image.dataForm, IMAGE_BITMAP);
    EXPECT_EQ(items[1].bytes, items[0].bytes);
  }
}

// A grey JPEG in a one-component ICC space arrives as it does under
// DeviceGray, its samples through the space's profile (mid grey in the
// linear profile is about 188 in sRGB) as the ICC RGB JPEGs' are.
TEST(PageImagesTest, GreyJpegOfAnIccSpaceArrives) {
  testkit::PdfBuilder b;
  const std::string jpeg = Jpeg(Repeat(64, {128}), 8, 8, 1, JPEG_CS_GRAY);
  const auto grey = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode "
                             "/ColorSpace /DeviceGray >>",
                             jpeg);
  const auto icc = b.Stream("<< /N 1 >>", colourtest::LinearGrayProfile());
  const auto iccGrey = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode "
                                "/ColorSpace [/ICCBased " + icc.R() + "] >>",
                                jpeg);
  OpenPage page(PageWith(b, {grey, iccGrey}, "q 8 0 0 8 0 0 cm /Im0 Do Q q 8 0 0 8 0 0 cm /Im1 Do Q"));
  ASSERT_EQ(page.beginResult, 0);
  const auto items = Images(page);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].image.dataForm, IMAGE_JPEG);
  EXPECT_EQ(items[0].bytes, Bytes(jpeg.begin(), jpeg.end()));
  ASSERT_EQ(items[1].image.dataForm, IMAGE_JPEG);
  const qvgs::RasterTD r = Decoded(items[1].bytes);
  ASSERT_EQ(r.width, 8);
  ASSERT_EQ(r.height, 8);
  ASSERT_GE(r.pixels.size(), 3u);
  for (int k = 0; k < 3 && k < r.components; ++k) EXPECT_NEAR(r.pixels[static_cast<size_t>(k)], 188, 4);
}

// An ICC space whose /N is given by reference is read as one with the
// number in place: its JPEG and its plain samples both arrive.
TEST(PageImagesTest, IccSpaceWithItsCountByReferenceKeepsItsImages) {
  testkit::PdfBuilder b;
  const std::string jpeg = Jpeg(Repeat(64, {128}), 8, 8, 1, JPEG_CS_GRAY);
  const auto n = b.Object("1");
  const auto icc = b.Stream("<< /N " + n.R() + " >>", colourtest::LinearGrayProfile());
  const std::string dict = "<< /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace [/ICCBased " +
                           icc.R() + "] ";
  const auto coded = b.Stream(dict + "/Filter /DCTDecode >>", jpeg);
  const auto plain = b.Stream(dict + ">>", Str(Repeat(64, {128})));
  OpenPage page(PageWith(b, {coded, plain}, "q 8 0 0 8 0 0 cm /Im0 Do Q q 8 0 0 8 0 0 cm /Im1 Do Q"));
  ASSERT_EQ(page.beginResult, 0);
  const auto items = Images(page);
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[0].image.dataForm, IMAGE_JPEG);
  const qvgs::RasterTD r = Decoded(items[0].bytes);
  ASSERT_GE(r.pixels.size(), 1u);
  EXPECT_NEAR(r.pixels[0], 188, 4);  // through the linear profile
  EXPECT_EQ(items[1].image.dataForm, IMAGE_BITMAP);
}

// A grey JPEG whose ICC space brings a profile of other channels (an RGB
// profile kept from the picture, under /N 1 or /N 3) cannot go through it:
// its samples arrive as they are, with pixels wanted or not.
TEST(PageImagesTest, GreyJpegOfAProfileOfOtherChannelsArrivesAsItsSamples) {
  const std::string jpeg = Jpeg(Repeat(64, {128}), 8, 8, 1, JPEG_CS_GRAY);
  for (const char* n : {"1", "3"}) {
    for (const int flags : {0, static_cast<int>(PAGEOPT_NO_IMAGE_PIXELS)}) {
      SCOPED_TRACE(std::string("/N ") + n + (flags != 0 ? ", no pixels" : ""));
      testkit::PdfBuilder b;
      const auto icc = b.Stream(std::string("<< /N ") + n + " >>", colourtest::SrgbProfile());
      const auto im = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /Filter /DCTDecode "
                               "/ColorSpace [/ICCBased " + icc.R() + "] >>",
                               jpeg);
      OpenPage page(PageWith(b, {im}, "q 8 0 0 8 0 0 cm /Im0 Do Q"), 1, flags);
      ASSERT_EQ(page.beginResult, 0);
      const auto items = Images(page);
      ASSERT_EQ(items.size(), 1u);
      ASSERT_EQ(items[0].image.dataForm, IMAGE_JPEG);
      if (flags != 0) continue;
      const qvgs::RasterTD r = Decoded(items[0].bytes);
      ASSERT_EQ(r.width, 8);
      ASSERT_GE(r.pixels.size(), 1u);
      EXPECT_NEAR(r.pixels[0], 128, 4);
    }
  }
}

// LZW codes grow one code early unless /EarlyChange says 0, whether the
// filter stands alone or in an array, in an image XObject or inline.
TEST(PageImagesTest, LzwImagesGrowTheirCodesEarlyInEveryFilterForm) {
  std::mt19937 random(5);
  Bytes px(16 * 16 * 3);
  for (uint8_t& v : px) v = static_cast<uint8_t>(random() & 0xFF);  // hundreds of codes: the lengths change
  const std::vector<uint8_t> early = lzwtest::Encode(px, lzwtest::Form{});
  lzwtest::Form lateForm;
  lateForm.earlyChange = 0;
  const std::vector<uint8_t> late = lzwtest::Encode(px, lateForm);
  std::string hex;
  for (const uint8_t c : early) {
    static const char kDigits[] = "0123456789abcdef";
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  struct Case {
    const char* what;
    std::string entries;  // of the XObject; empty: the image is inline
    std::vector<uint8_t> coded;
  };
  const Case cases[] = {
      {"a name", "/Filter /LZWDecode", early},
      {"an array", "/Filter [/LZWDecode]", early},
      {"an array with null parameters", "/Filter [/LZWDecode] /DecodeParms [null]", early},
      {"parameters that say 0", "/Filter [/LZWDecode] /DecodeParms [<< /EarlyChange 0 >>]", late},
      {"inline, in an array", "", early},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::PdfBuilder b;
    const auto im = b.Stream("<< /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB " +
                                 c.entries + " >>",
                             std::string(c.coded.begin(), c.coded.end()));
    const std::string content =
        c.entries.empty() ? "q 16 0 0 16 0 0 cm BI /W 16 /H 16 /BPC 8 /CS /RGB /F [/AHx /LZW] ID " + hex + "> EI Q"
                          : "q 16 0 0 16 0 0 cm /Im0 Do Q";
    OpenPage page(PageWith(b, {im}, content));
    ASSERT_EQ(page.beginResult, 0);
    const auto items = Images(page);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].image.dataForm, IMAGE_BITMAP);
    qvgs::RasterTD r;
    ASSERT_EQ(qvgs::DecodeRaster(items[0].bytes.data(), items[0].bytes.size(), qvgs::RasterRequestTD(), &r),
              qvgs::RASTER_OK);
    EXPECT_EQ(r.pixels, px);
  }
}

TEST(PageImagesTest, CallersProfilesReachImages) {
  testkit::PdfBuilder b;
  const auto rgb = b.Stream("<< /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>",
                            Str(Repeat(2, {128, 128, 128})));
  const auto stencil = b.Stream("<< /Subtype /Image /Width 8 /Height 1 /ImageMask true >>", std::string("\x0F", 1));
  const auto jpeg = b.Stream("<< /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                             "/Filter /DCTDecode >>",
                             Jpeg(Repeat(64, {128, 128, 128}), 8, 8, 3, JPEG_CS_RGB));
  OpenPage page(PageWith(b, {rgb, stencil, jpeg},
                         "0.5 0.5 0.5 rg q 2 0 0 1 0 0 cm /Im0 Do Q q 8 0 0 1 0 0 cm /Im1 Do Q "
                         "q 8 0 0 8 0 0 cm /Im2 Do Q"));
  ASSERT_EQ(page.beginResult, 0);
  std::istringstream linear(LinearRgbProfile());
  std::istringstream srgb(colourtest::SrgbProfile());
  ASSERT_EQ(Pdf_SetUserInputColorSpaceRGB(page.ctx(), &linear), 0);
  ASSERT_EQ(Pdf_SetUserOutputColorSpaceRGB(page.ctx(), &srgb), 0);
  ASSERT_EQ(page.End(), 0);
  ASSERT_EQ(page.Begin(1), 0);
  const auto items = Images(page);
  ASSERT_EQ(items.size(), 3u);

  const Bytes bmp = items[0].bytes;
  ASSERT_EQ(items[0].image.dataForm, IMAGE_BITMAP);
  ASSERT_GE(bmp.size(), 57u);
  EXPECT_NEAR(bmp[54], 188, 3);

  ASSERT_EQ(items[1].image.dataForm, IMAGE_MASK_PNG);
  int w = 0, h = 0;
  const Bytes px = PngPixels(items[1].bytes, &w, &h);
  ASSERT_EQ(w, 8);
  EXPECT_NEAR(px[0], 187, 4);  // the fill colour through the profiles once, when it was set

  // The caller's RGB profile applies: the JPEG is decoded, converted, re-encoded.
  ASSERT_EQ(items[2].image.dataForm, IMAGE_JPEG);
  EXPECT_EQ(items[2].image.family, CS_DEVICERGB);
  const qvgs::RasterTD r = Decoded(items[2].bytes);
  EXPECT_NEAR(r.pixels[0], 188, 4);
}

}  // namespace
