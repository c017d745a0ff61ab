// Without pixels wanted every image route gives the item a full decode
// gives (its kind, placement and the size of its file) while its file holds
// blank samples: nothing of the image is decoded, converted or encoded.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../graphics/png_test_util.h"
#include "bytes/memory_stream.h"
#include "decode/ccitt_decoder.h"
#include "decode/ccitt_encoder.h"
#include "decode/jbig2/jbig2_decoder.h"
#include "decode/jpeg_glue.h"
#include "page_test_util.h"
#include "pictorin/raster_decode.h"
#include "support/jbig2_writer.h"

namespace {

using pagetest::OpenPage;
using Bytes = std::vector<uint8_t>;

// One image handed out by the page, kept after the page is gone: `bytes` owns a copy of the file,
// and `image.data` is emptied so that nothing points into the page's buffer.
struct Item {
  ImgTD image;
  Bytes bytes;
};

// Opens page 1 of `doc` with `flags` and pulls items until an end kind arrives, keeping the images
// in the order they come. The page is a local, so whatever the caller needs has to be copied
// before the return.
std::vector<Item> Items(const std::string& doc, int flags) {
  OpenPage page(doc, 1, flags);
  EXPECT_EQ(page.beginResult, 0);
  std::vector<Item> out;
  // The bound keeps a page that never reports its end from hanging the test. A failed Next() is
  // recorded but does not leave the loop.
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(page.Next(), PDF_OK);
    if (page.item.kind == CONTENT_IMAGE) {
      const ByteBufferTD& d = page.item.image.data;
      // An image without data gives empty bytes, which Read() then has to turn down, rather than a
      // range built on a null pointer.
      out.push_back({page.item.image, d.data != nullptr ? Bytes(d.data, d.data + d.length) : Bytes()});
      out.back().image.data = ByteBufferTD{};
    }
    if (pagetest::IsEndKind(page.item.kind)) break;
  }
  return out;
}

// The file's picture: width, height and its samples as 8-bit values.
struct Picture {
  // Stays false when the file could not be decoded; the tests assert it before they compare sizes,
  // so a failed read cannot pass as a 0 x 0 picture.
  bool read = false;
  int width = 0, height = 0;
  Bytes samples;
  // Samples per pixel, the step AllAlike() walks by: 4 for PNG, which is read as RGBA so that
  // alpha counts too, otherwise the component count of the decoded raster.
  int channels = 1;
};

// Chooses the reader by the item's dataForm, not by looking at the bytes: both PNG forms go to the
// PNG reader, the rest to DecodeRaster(). A file that does not match its declared form therefore
// shows up as unread.
Picture Read(const Item& item) {
  Picture p;
  if (item.image.dataForm == IMAGE_PNG || item.image.dataForm == IMAGE_MASK_PNG) {
    const pngtest::PngImage png = pngtest::ReadPngRgba(item.bytes);
    return {png.parsed, png.width, png.height, png.rgba, 4};
  }
  qvgs::RasterTD r;
  if (qvgs::DecodeRaster(item.bytes.data(), item.bytes.size(), {}, &r) != qvgs::RASTER_OK) return p;
  return {true, r.width, r.height, r.pixels, r.components};
}

// Every pixel the same as the first.
bool AllAlike(const Picture& p) {
  const size_t n = static_cast<size_t>(p.channels);
  // Less than one whole pixel is not blank, so an empty picture cannot satisfy the blank check.
  // Zero channels must stop here too, as the loop below would never advance.
  if (p.samples.size() < n || n == 0) return false;
  for (size_t i = n; i + n <= p.samples.size(); i += n)
    if (!std::equal(p.samples.begin() + i, p.samples.begin() + i + n, p.samples.begin())) return false;
  return true;
}

// Byte i is i * 37 + 11 modulo 256: 11, 48, 85, 122, 159, 196 and so on. As 37 is odd, the values
// repeat only after 256 bytes, so neighbouring pixels differ and a real decode does not look
// blank.
std::string Pattern(int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(i * 37 + 11));
  return s;
}

// A page information segment (type 48) followed by an immediate generic region (type 38) covering
// the whole page. The order matters, because the page has to be set up before a region is placed
// on it.
std::string Jbig2Mask(int w, int h) {
  testkit::Jbig2Image mask = testkit::Jbig2Image::Random(w, h, 9);
  testkit::Jbig2GenericOptions options;
  options.templ = 2;
  return testkit::Jbig2Segment(0, 48, {}, 1, testkit::Jbig2PageInfo(w, h)) +
         testkit::Jbig2Segment(1, 38, {}, 1,
                               testkit::Jbig2RegionInfo(w, h, 0, 0, 0) + testkit::Jbig2GenericRegion(mask, options));
}

// Rows of w x h pixels (1 white) as T.6 fax data.
std::string Fax(int w, int h) {
  // Rows are padded to whole bytes: 16 x 8 gives (16 + 7) / 8 = 2 bytes a row, 16 in all.
  std::string rows = Pattern((w + 7) / 8 * h);
  CodecBufferTD in;
  in.data = reinterpret_cast<uint8_t*>(rows.data());
  in.length = in.capacity = static_cast<int32_t>(rows.size());
  CodecBufferTD out;
  EXPECT_EQ(EncodeCcitt2D(&in, w, h, 0, &out), 0);
  std::string code(reinterpret_cast<const char*>(out.data), static_cast<size_t>(out.length));
  // Released only now, since `code` was copied from this buffer on the line above.
  ReleaseCodecBuffer(&out);
  return code;
}

// An RGB picture of w x h pixels, no two rows alike, as JPEG data.
std::string Jpeg(int w, int h) {
  std::vector<uint8_t> px;
  // Red follows the row and green the column. At 16 x 8 they reach 7 * 30 = 210 and 15 * 15 = 225,
  // so neither wraps; more than 9 rows or 18 columns would.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.insert(px.end(), {static_cast<uint8_t>(y * 30), static_cast<uint8_t>(x * 15), 90});
  void* s = MemFileOpen();
  EXPECT_EQ(EncodeJpegBasic(px.data(), w, h, 3, JPEG_CS_RGB, 95, s, 0), 0);
  // Encoding leaves the position after the written data, so the stream is rewound before it is
  // read back.
  MemFileSeek(s, 0, 0);
  std::string out(static_cast<size_t>(MemStreamSize(static_cast<CMemoryStream*>(s))), '\0');
  MemFileRead(out.data(), 1, static_cast<int32_t>(out.size()), s);
  MemFileClose(s);
  return out;
}

struct RouteCase {
  const char* name;
  std::string dict;  // the drawn image's entries; "MASK" stands for its mask's reference
  std::string data;
  std::string maskDict;  // empty: no mask object
  std::string maskData;
  int kind;              // the item's dataForm either way
};

// The images are all 16 x 8, and the data lengths follow from that: 384 bytes for 8-bit RGB, 512
// for CMYK, 768 for 16-bit RGB, 16 for one bit a pixel. The colour key ranges 0 to 100 split the
// pattern: the first RGB pixel (11, 48, 85) is keyed out and the second (122, 159, 196) is not, so
// the real picture has both kinds.
std::vector<RouteCase> Cases() {
  // K -1 is pure two-dimensional coding, as Fax() produces. Columns must equal the width given to
  // Fax(), since the PDF default is 1728.
  const std::string kFax = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 >>";
  const std::string rgb = "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8";
  return {
      {"soft mask in JBIG2", rgb + " /SMask MASK", Pattern(16 * 8 * 3),
       "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", Jbig2Mask(16, 8),
       IMAGE_PNG},
      {"grey soft mask", rgb + " /SMask MASK", Pattern(16 * 8 * 3),
       "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8", Pattern(16 * 8), IMAGE_PNG},
      {"stencil of another", rgb + " /Mask MASK", Pattern(16 * 8 * 3), "/Width 16 /Height 8 /ImageMask true",
       Pattern(2 * 8), IMAGE_PNG},
      {"stencil mask", "/Width 16 /Height 8 /ImageMask true", Pattern(2 * 8), "", "", IMAGE_MASK_PNG},
      {"colour keys", rgb + " /Mask [0 100 0 100 0 100]", Pattern(16 * 8 * 3), "", "", IMAGE_PNG},
      {"grey colour keys", "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8 /Mask [0 100]",
       Pattern(16 * 8), "", "", IMAGE_PNG},
      {"cmyk", "/Width 16 /Height 8 /ColorSpace /DeviceCMYK /BitsPerComponent 8", Pattern(16 * 8 * 4), "", "",
       IMAGE_JPEG},
      {"lab", "/Width 16 /Height 8 /ColorSpace [/Lab << /WhitePoint [0.95 1 1.09] >>] /BitsPerComponent 8",
       Pattern(16 * 8 * 3), "", "", IMAGE_JPEG},
      {"rgb 16 bits", "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 16", Pattern(16 * 8 * 6), "", "",
       IMAGE_BITMAP},
      {"fax", "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 " + kFax, Fax(16, 8), "", "",
       IMAGE_BITMAP},
      {"fax stencil mask", "/Width 16 /Height 8 /ImageMask true " + kFax, Fax(16, 8), "", "", IMAGE_MASK_PNG},
      {"fax soft mask", rgb + " /SMask MASK", Pattern(16 * 8 * 3),
       "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 " + kFax, Fax(16, 8), IMAGE_PNG},
  };
}

std::string CaseDocument(const RouteCase& c) {
  testkit::PdfBuilder b;
  std::string dict = c.dict;
  if (!c.maskDict.empty()) {
    // The mask goes in first because the image's dictionary needs its reference. The search is
    // case-sensitive, so /SMask and /Mask are left alone; a case with a mask but no "MASK" in its
    // dict would make replace() throw.
    const auto mask = b.Stream("<< /Subtype /Image " + c.maskDict + " >>", c.maskData);
    dict.replace(dict.find("MASK"), 4, mask.R());
  }
  const auto image = b.Stream("<< /Subtype /Image " + dict + " >>", c.data);
  testkit::PageSpec page;
  page.resources = "<< /XObject << /Im0 " + image.R() + " >> >>";
  // The fill colour is what a stencil mask is painted with; the matrix puts the image at (10, 20),
  // 160 wide and 80 high.
  page.content = "0.2 0.4 0.6 rg q 160 0 0 80 10 20 cm /Im0 Do Q";
  testkit::AddDocument(b, {page});
  return b.Build();
}

// The one item read without pixels has the kind, placement and size of the
// one read with them, and blank samples of the same dimensions.
void ExpectSameItemWithBlankSamples(const std::vector<Item>& full, const std::vector<Item>& bare, int kind) {
  ASSERT_EQ(full.size(), 1u);
  ASSERT_EQ(bare.size(), 1u);
  const ImgTD& f = full[0].image;
  const ImgTD& n = bare[0].image;
  EXPECT_EQ(f.dataForm, kind);
  EXPECT_EQ(n.dataForm, f.dataForm);
  EXPECT_EQ(n.family, f.family);
  EXPECT_EQ(std::vector<float>({n.x, n.y, n.sampleWidth, n.sampleHeight, n.scaleX, n.scaleY}),
            std::vector<float>({f.x, f.y, f.sampleWidth, f.sampleHeight, f.scaleX, f.scaleY}));
  const Picture real = Read(full[0]);
  const Picture blank = Read(bare[0]);
  ASSERT_TRUE(real.read);
  ASSERT_TRUE(blank.read);
  EXPECT_EQ(std::vector<int>({blank.width, blank.height}), std::vector<int>({real.width, real.height}));
  // Without this the blank check would prove nothing, as a full decode that came out uniform would
  // look the same.
  EXPECT_FALSE(AllAlike(real));
  EXPECT_TRUE(AllAlike(blank));
}

TEST(PageImagesWithoutPixelsTest, EveryRouteGivesTheItemWithBlankSamples) {
  for (const RouteCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const std::string doc = CaseDocument(c);
    const std::vector<Item> full = Items(doc, 0);
    // Read after the full pass, which may move the counters itself, and compared before Read()
    // decodes the files, so only the pass without pixels is measured.
    const int64_t jbig2Before = DecodedJbig2Count();
    const int64_t jpegBefore = qvgs::DecodedJpegCount();
    const int64_t faxBefore = DecodedCcittCount();
    const std::vector<Item> bare = Items(doc, PAGEOPT_NO_IMAGE_PIXELS);
    EXPECT_EQ(DecodedJbig2Count(), jbig2Before);
    EXPECT_EQ(qvgs::DecodedJpegCount(), jpegBefore);
    EXPECT_EQ(DecodedCcittCount(), faxBefore);
    ExpectSameItemWithBlankSamples(full, bare, c.kind);
  }
}

// Thin JPEG images stacked on the page are handed out as one bitmap: without
// pixels wanted it has the joined placement and size, and no strip is
// decoded.
TEST(PageImagesWithoutPixelsTest, JoinedJpegStripsAreSizedFromTheirHeaders) {
  testkit::PdfBuilder b;
  const std::string dict = "<< /Subtype /Image /Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                           "/Filter /DCTDecode >>";
  const auto top = b.Stream(dict, Jpeg(16, 8));
  const auto bottom = b.Stream(dict, Jpeg(16, 8));
  testkit::PageSpec page;
  page.resources = "<< /XObject << /S0 " + top.R() + " /S1 " + bottom.R() + " >> >>";
  // The strips share their left edge and width and touch at y = 100: the first covers 100 to 110,
  // the second 90 to 100.
  page.content = "q 160 0 0 10 10 100 cm /S0 Do Q q 160 0 0 10 10 90 cm /S1 Do Q";
  testkit::AddDocument(b, {page});
  const std::string doc = b.Build();

  const int64_t decodedBefore = qvgs::DecodedJpegCount();
  const std::vector<Item> full = Items(doc, 0);
  // Also shows that the counter moves for these strips, which gives the equality below its
  // meaning.
  EXPECT_GT(qvgs::DecodedJpegCount(), decodedBefore);  // the strips are decoded to be joined
  const int64_t jpegBefore = qvgs::DecodedJpegCount();
  const std::vector<Item> bare = Items(doc, PAGEOPT_NO_IMAGE_PIXELS);
  EXPECT_EQ(qvgs::DecodedJpegCount(), jpegBefore);
  ExpectSameItemWithBlankSamples(full, bare, IMAGE_BITMAP);
  ASSERT_EQ(full.size(), 1u);
  // Two strips of 8 rows make 16, so this fails if only one strip was handed out.
  EXPECT_EQ(full[0].image.sampleHeight, 16.0f);
}

// A bitmap waits for its mask without rows; when the mask does not replace
// it, it is handed out whole all the same.
TEST(PageImagesWithoutPixelsTest, BitmapsTheirMaskLeavesAloneKeepTheirRows) {
  const std::string rgb = "/Width 16 /Height 8 /ColorSpace /DeviceRGB /BitsPerComponent 8";
  const std::string grey = "/Width 16 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 8";
  struct Case {
    const char* name;
    std::string maskDict;
    std::string content;  // M: the mask drawn itself; I: the image
  };
  // In both cases the image names the mask as its /SMask. The first gives the mask a filter that
  // PDF does not define; the second draws the mask as an image of its own before the image that
  // uses it.
  const std::vector<Case> cases = {
      {"mask dropped", grey + " /Filter /NoSuchFilter", "q 160 0 0 80 10 20 cm /I Do Q"},
      {"mask drawn before", grey, "q 16 0 0 8 200 20 cm /M Do Q q 160 0 0 80 10 20 cm /I Do Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testkit::PdfBuilder b;
    const auto mask = b.Stream("<< /Subtype /Image " + c.maskDict + " >>", Pattern(16 * 8));
    const auto image = b.Stream("<< /Subtype /Image " + rgb + " /SMask " + mask.R() + " >>", Pattern(16 * 8 * 3));
    testkit::PageSpec page;
    page.resources = "<< /XObject << /I " + image.R() + " /M " + mask.R() + " >> >>";
    page.content = c.content;
    testkit::AddDocument(b, {page});
    const std::string doc = b.Build();
    const std::vector<Item> full = Items(doc, 0);
    const std::vector<Item> bare = Items(doc, PAGEOPT_NO_IMAGE_PIXELS);
    // Equal counts make it valid to index `bare` by `full`, and a non-empty list keeps the loop
    // from passing with nothing checked.
    ASSERT_EQ(bare.size(), full.size());
    ASSERT_FALSE(full.empty());
    for (size_t i = 0; i < full.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(bare[i].image.dataForm, full[i].image.dataForm);
      // The file length is compared as well as the dimensions, since a header alone could state
      // the right size while rows are absent. Sample values are not compared here.
      EXPECT_EQ(bare[i].bytes.size(), full[i].bytes.size());
      const Picture real = Read(full[i]);
      const Picture blank = Read(bare[i]);
      ASSERT_TRUE(real.read);
      ASSERT_TRUE(blank.read);
      EXPECT_EQ(std::vector<int>({blank.width, blank.height}), std::vector<int>({real.width, real.height}));
    }
  }
}

}  // namespace
