// Without pixels wanted an image's samples are only sized, from its
// dictionary: every image whose data is sound gives the item it gives with
// pixels (kept or dropped alike, the same kind, placement, size of bytes and
// file header). Damage only a decode would see goes unseen.

#include <zlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../graphics/png_test_util.h"
#include "page_test_util.h"
#include "pictorin/raster_decode.h"

namespace {

using pagetest::OpenPage;
using Bytes = std::vector<uint8_t>;

struct SizeCase {
  const char* name;
  int width;
  int height;
  int colors;        // samples a pixel in the data
  int bits;
  int predictor;     // 0: none
  std::string dict;  // more entries of the image dictionary (the colour space among them)
  int dataRows;      // rows the data holds
  int parmsRows;     // /Rows of DecodeParms, 0 for none
  int badTagRow;     // a PNG row whose tag is out of range, -1 none
  int cutBytes;      // compressed bytes cut off the end; -1: data that is not deflated,
                     // -2: a damaged byte amid the data, -3: a wrong checksum
  int extraBytes;    // bytes after the last row
};

Bytes Deflated(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
  out.resize(size);
  return out;
}

// The rows as the encoder leaves them: each PNG row behind its tag (every
// tag in turn), TIFF rows as they are; bytes vary so no row is blank.
Bytes EncodedRows(const SizeCase& c) {
  const int64_t rowBytes = (static_cast<int64_t>(c.width) * c.colors * c.bits + 7) / 8;
  const bool png = c.predictor >= 10;
  Bytes raw;
  for (int r = 0; r < c.dataRows; ++r) {
    if (png) raw.push_back(r == c.badTagRow ? 7 : static_cast<uint8_t>(r % 5));
    for (int64_t j = 0; j < rowBytes; ++j) raw.push_back(static_cast<uint8_t>(r * 31 + j * 7 + 3));
  }
  raw.insert(raw.end(), static_cast<size_t>(c.extraBytes), 0x5A);
  return raw;
}

std::string CaseDocument(const SizeCase& c, int pages = 1) {
  testkit::PdfBuilder b;
  Bytes packed = Deflated(EncodedRows(c));
  if (c.cutBytes == -1) packed = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01};
  else if (c.cutBytes == -2) packed[packed.size() / 2] ^= 0x6D;
  else if (c.cutBytes == -3) packed.back() ^= 0x01;
  else packed.resize(packed.size() - static_cast<size_t>(std::min<int>(c.cutBytes, static_cast<int>(packed.size()))));
  std::string dict = "<< /Subtype /Image /Width " + std::to_string(c.width) + " /Height " + std::to_string(c.height) +
                     " /BitsPerComponent " + std::to_string(c.bits) + " " + c.dict + " /Filter /FlateDecode";
  if (c.predictor != 0) {
    dict += " /DecodeParms << /Predictor " + std::to_string(c.predictor) + " /Columns " + std::to_string(c.width) +
            " /Colors " + std::to_string(c.colors) + " /BitsPerComponent " + std::to_string(c.bits);
    if (c.parmsRows != 0) dict += " /Rows " + std::to_string(c.parmsRows);
    dict += " >>";
  }
  dict += " >>";
  const auto image = b.Stream(dict, std::string(packed.begin(), packed.end()));
  testkit::PageSpec page;
  page.resources = "<< /XObject << /Im0 " + image.R() + " >> >>";
  page.content = "0.2 0.4 0.6 rg q 40 0 0 30 10 20 cm /Im0 Do Q q 0 40 -30 0 300 20 cm /Im0 Do Q";
  testkit::AddDocument(b, std::vector<testkit::PageSpec>(static_cast<size_t>(pages), page));
  return b.Build();
}

struct Item {
  ImgTD image;
  Bytes bytes;
};

// The image items of the page open at its start.
std::vector<Item> WalkImages(OpenPage& page) {
  std::vector<Item> out;
  page.cursor = 0;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(page.Next(), PDF_OK);
    if (page.item.kind == CONTENT_IMAGE) {
      const ByteBufferTD& d = page.item.image.data;
      out.push_back({page.item.image, d.data != nullptr ? Bytes(d.data, d.data + d.length) : Bytes()});
      out.back().image.data = ByteBufferTD{};
    }
    if (pagetest::IsEndKind(page.item.kind)) break;
  }
  return out;
}

std::vector<Item> Items(const std::string& doc, int flags) {
  OpenPage page(doc, 1, flags);
  EXPECT_EQ(page.beginResult, 0);
  return WalkImages(page);
}

// Each page's items, the pages read in turn in one document.
std::vector<std::vector<Item>> ItemsOfPages(const std::string& doc, int flags, int pages) {
  OpenPage page(doc, 1, flags);
  std::vector<std::vector<Item>> out;
  for (int n = 1; n <= pages; ++n) {
    if (n > 1) {
      EXPECT_EQ(page.End(), PDF_OK);
      EXPECT_EQ(page.Begin(n, flags), PDF_OK);
    }
    out.push_back(WalkImages(page));
  }
  return out;
}

// What a reader of the bytes learns without their pixels: a BMP's length,
// headers and palette, a PNG's or JPEG's size and components.
std::vector<int64_t> FileShape(const Item& item) {
  const Bytes& b = item.bytes;
  std::vector<int64_t> shape;
  if (item.image.dataForm == IMAGE_BITMAP) {
    shape.push_back(static_cast<int64_t>(b.size()));
    if (b.size() < 54) return shape;
    const int64_t offset = b[10] | b[11] << 8 | b[12] << 16 | static_cast<int64_t>(b[13]) << 24;
    for (int64_t i = 0; i < offset && i < static_cast<int64_t>(b.size()); ++i) shape.push_back(b[i]);
  } else if (item.image.dataForm == IMAGE_JPEG) {
    qvgs::RasterTD r;
    shape.push_back(qvgs::DecodeRaster(b.data(), b.size(), {}, &r));
    shape.insert(shape.end(), {r.width, r.height, r.components});
  } else {
    const pngtest::PngImage png = pngtest::ReadPngRgba(b);
    shape.insert(shape.end(), {png.parsed ? 1 : 0, png.width, png.height});
  }
  return shape;
}

const char* const kGray = "/ColorSpace /DeviceGray";
const char* const kRgb = "/ColorSpace /DeviceRGB";
const char* const kCmyk = "/ColorSpace /DeviceCMYK";

std::vector<SizeCase> Cases() {
  std::vector<SizeCase> cases = {
      // name, width, height, colors, bits, predictor, dict, dataRows, parmsRows, badTagRow, cutBytes, extraBytes
      {"plain rgb", 9, 5, 3, 8, 0, kRgb, 5, 0, -1, 0, 0},
      {"png rgb", 9, 5, 3, 8, 15, kRgb, 5, 0, -1, 0, 0},
      {"png gray 16 bits", 7, 4, 1, 16, 12, kGray, 4, 0, -1, 0, 0},
      {"png rgb 16 bits", 5, 3, 3, 16, 11, kRgb, 3, 0, -1, 0, 0},
      {"png gray 1 bit", 13, 6, 1, 1, 10, kGray, 6, 0, -1, 0, 0},
      {"png gray 2 bits", 11, 3, 1, 2, 13, kGray, 3, 0, -1, 0, 0},
      {"png gray 4 bits", 11, 3, 1, 4, 14, kGray, 3, 0, -1, 0, 0},
      {"png cmyk", 6, 4, 4, 8, 15, kCmyk, 4, 0, -1, 0, 0},
      {"png cmyk 4 bits", 6, 4, 4, 4, 12, kCmyk, 4, 0, -1, 0, 0},
      {"png cmyk 4 bits, rows too long", 6, 4, 4, 4, 12, kCmyk, 5, 0, -1, 0, 9},
      {"cmyk 4 bits, rows too long", 6, 4, 4, 4, 0, kCmyk, 5, 0, -1, 0, 0},
      {"cmyk 4 bits, rows missing", 6, 4, 4, 4, 0, kCmyk, 2, 0, -1, 0, 0},
      {"cmyk 1 bit", 6, 4, 4, 1, 0, kCmyk, 4, 0, -1, 0, 0},
      {"png rgb 2 bits", 6, 4, 3, 2, 12, kRgb, 4, 0, -1, 0, 0},
      {"tiff gray", 9, 5, 1, 8, 2, kGray, 5, 0, -1, 0, 0},
      {"tiff rgb", 9, 5, 3, 8, 2, kRgb, 5, 0, -1, 0, 0},
      {"tiff rgb 16 bits", 4, 3, 3, 16, 2, kRgb, 3, 0, -1, 0, 0},
      {"tiff gray 1 bit", 17, 3, 1, 1, 2, kGray, 3, 0, -1, 0, 0},
      {"tiff gray 2 bits", 9, 3, 1, 2, 2, kGray, 3, 0, -1, 0, 0},
      {"tiff gray 4 bits", 9, 3, 1, 4, 2, kGray, 3, 0, -1, 0, 0},
      {"tiff rgb 4 bits (not undone)", 9, 3, 3, 4, 2, kRgb, 3, 0, -1, 0, 0},
      {"tiff cmyk", 5, 3, 4, 8, 2, kCmyk, 3, 0, -1, 0, 0},
      {"bad tag in the last row", 9, 5, 3, 8, 15, kRgb, 5, 0, 4, 0, 0},
      {"bad tag past the rows asked for", 9, 5, 3, 8, 15, kRgb, 6, 5, 5, 0, 0},
      {"fewer rows than the height", 9, 8, 3, 8, 12, kRgb, 3, 0, -1, 0, 0},
      {"more rows than the height", 9, 3, 1, 8, 12, kGray, 7, 0, -1, 0, 0},
      {"rows of the parameters below the data", 9, 6, 3, 8, 12, kRgb, 6, 2, -1, 0, 0},
      {"rows of the parameters above the data", 9, 6, 3, 8, 12, kRgb, 4, 40, -1, 0, 0},
      {"short last row", 9, 5, 3, 8, 12, kRgb, 4, 0, -1, 0, 11},
      {"tiff short last row", 9, 5, 3, 8, 2, kRgb, 4, 0, -1, 0, 5},
      {"cut compressed data", 30, 20, 3, 8, 15, kRgb, 20, 0, -1, 12, 0},
      {"not deflated", 9, 5, 3, 8, 15, kRgb, 5, 0, -1, -1, 0},
      {"damaged compressed data", 30, 20, 3, 8, 15, kRgb, 20, 0, -1, -2, 0},
      {"wrong checksum", 30, 20, 3, 8, 0, kRgb, 20, 0, -1, -3, 0},
      {"larger than 64 KiB", 300, 90, 3, 8, 15, kRgb, 90, 0, -1, 0, 0},
      {"bad tag in a late row", 300, 90, 3, 8, 15, kRgb, 90, 0, 80, 0, 0},
      {"plain gray larger than 64 KiB", 700, 120, 1, 8, 0, kGray, 120, 0, -1, 0, 0},
      {"parameters of another depth", 9, 5, 1, 4, 12, "/ColorSpace /DeviceGray /BitsPerComponent 8", 5, 0, -1, 0, 0},
      {"indexed", 9, 4, 1, 8, 12, "/ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>]", 4, 0, -1, 0, 0},
      {"indexed 4 bits", 9, 4, 1, 4, 12, "/ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>]", 4, 0, -1, 0, 0},
      {"inverted gray", 9, 4, 1, 8, 12, "/ColorSpace /DeviceGray /Decode [1 0]", 4, 0, -1, 0, 0},
      {"inverted 1 bit", 12, 4, 1, 1, 12, "/ColorSpace /DeviceGray /Decode [1 0]", 4, 0, -1, 0, 0},
      {"colour keys on rgb", 9, 4, 3, 8, 12, "/ColorSpace /DeviceRGB /Mask [0 120 0 120 0 120]", 4, 0, -1, 0, 0},
      {"colour keys on gray", 9, 4, 1, 8, 12, "/ColorSpace /DeviceGray /Mask [0 120]", 4, 0, -1, 0, 0},
      {"stencil mask", 12, 4, 1, 1, 12, "/ImageMask true", 4, 0, -1, 0, 0},
      {"lab", 6, 3, 3, 8, 12, "/ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] >>]", 3, 0, -1, 0, 0},
  };
  return cases;
}

// Cases whose damage lies in the data itself: a row tag out of range within
// the rows, data that does not inflate or fails its checksum, a PNG row cut
// short, CMYK nibble rows longer than a pixel's two bytes.
bool DamagedData(const SizeCase& c) {
  for (const char* name : {"bad tag in the last row", "not deflated", "cmyk 4 bits, rows too long",
                           "damaged compressed data", "wrong checksum", "bad tag in a late row", "short last row"})
    if (std::string(c.name) == name) return true;
  return false;
}

// The case with its data made sound: every row there, whole and tagged well.
SizeCase Mended(SizeCase c) {
  c.dataRows = c.height;
  c.badTagRow = -1;
  c.cutBytes = 0;
  c.extraBytes = 0;
  return c;
}

// The table under both flags: the same items whether pixels are wanted or
// not, for every case whose data is sound.
TEST(PageImagesSizesTest, ItemsWithoutPixelsEqualTheFullDecode) {
  int kept = 0;
  for (const SizeCase& c : Cases()) {
    if (DamagedData(c)) continue;
    SCOPED_TRACE(c.name);
    const std::string doc = CaseDocument(c);
    const std::vector<Item> full = Items(doc, 0);
    const std::vector<Item> sized = Items(doc, PAGEOPT_NO_IMAGE_PIXELS);
    ASSERT_EQ(sized.size(), full.size());
    kept += full.empty() ? 0 : 1;
    for (size_t i = 0; i < full.size(); ++i) {
      const ImgTD& f = full[i].image;
      const ImgTD& n = sized[i].image;
      EXPECT_EQ(n.objectNumber, f.objectNumber);
      EXPECT_EQ(n.dataForm, f.dataForm);
      EXPECT_EQ(n.family, f.family);
      EXPECT_EQ(n.maskFlag, f.maskFlag);
      EXPECT_EQ(std::vector<float>({n.x, n.y, n.sampleWidth, n.sampleHeight, n.scaleX, n.scaleY}),
                std::vector<float>({f.x, f.y, f.sampleWidth, f.sampleHeight, f.scaleX, f.scaleY}));
      EXPECT_EQ(FileShape(sized[i]), FileShape(full[i]));
    }
  }
  // Most of the table is kept; the damaged ones test the other outcome.
  EXPECT_GE(kept, 25);
}

// An image drawn on several pages is decoded afresh, then from what the
// document kept of its first decodes: every page gives the items a full
// decode gives.
TEST(PageImagesSizesTest, RepeatedImagesEqualTheFullDecodeOnEveryPage) {
  for (const SizeCase& c : Cases()) {
    if (DamagedData(c)) continue;
    SCOPED_TRACE(c.name);
    const std::string doc = CaseDocument(c, 3);
    const std::vector<std::vector<Item>> fullPages = ItemsOfPages(doc, 0, 3);
    const std::vector<std::vector<Item>> sizedPages = ItemsOfPages(doc, PAGEOPT_NO_IMAGE_PIXELS, 3);
    for (size_t pageIndex = 0; pageIndex < 3; ++pageIndex) {
      SCOPED_TRACE(pageIndex);
      const std::vector<Item>& full = fullPages[pageIndex];
      const std::vector<Item>& sized = sizedPages[pageIndex];
      ASSERT_EQ(sized.size(), full.size());
      for (size_t i = 0; i < full.size(); ++i) {
        EXPECT_EQ(sized[i].image.dataForm, full[i].image.dataForm);
        EXPECT_EQ(FileShape(sized[i]), FileShape(full[i]));
      }
    }
  }
}

// Parameters the predictor refuses (samples the TIFF form does not undo)
// drop the image in both modes; a bad tag past the rows the parameters ask
// for is never read.
TEST(PageImagesSizesTest, RefusedParametersDropTheImageEitherWay) {
  for (const SizeCase& c : Cases()) {
    if (std::string(c.name) == "tiff rgb 4 bits (not undone)") {
      const std::string doc = CaseDocument(c);
      EXPECT_TRUE(Items(doc, 0).empty());
      EXPECT_TRUE(Items(doc, PAGEOPT_NO_IMAGE_PIXELS).empty());
    }
    if (std::string(c.name) == "bad tag past the rows asked for") {
      EXPECT_EQ(Items(CaseDocument(c), PAGEOPT_NO_IMAGE_PIXELS).size(), 2u);
    }
  }
}

// Damage in the data drops the image where it is decoded; without pixels
// nothing is decoded, and the image gives the items its sound twin gives.
TEST(PageImagesSizesTest, DamagedDataIsSeenOnlyByADecode) {
  int damaged = 0;
  for (const SizeCase& c : Cases()) {
    if (!DamagedData(c)) continue;
    SCOPED_TRACE(c.name);
    ++damaged;
    const std::string doc = CaseDocument(c);
    EXPECT_TRUE(Items(doc, 0).empty());
    const std::vector<Item> sized = Items(doc, PAGEOPT_NO_IMAGE_PIXELS);
    const std::vector<Item> sound = Items(CaseDocument(Mended(c)), PAGEOPT_NO_IMAGE_PIXELS);
    ASSERT_EQ(sized.size(), 2u);
    ASSERT_EQ(sound.size(), 2u);
    for (size_t i = 0; i < sized.size(); ++i) {
      EXPECT_EQ(sized[i].image.dataForm, sound[i].image.dataForm);
      EXPECT_EQ(FileShape(sized[i]), FileShape(sound[i]));
    }
  }
  EXPECT_EQ(damaged, 7);
}

}  // namespace
