// Image strips stacked on a page are delivered as one bottom-up BMP: which
// records continue a picture, the joined file, and strips whose sizes do not
// fit their bytes.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_content.h>

#include "document/image_strips.h"
#include "bytes/byte_buffer.h"
#include "page_test_util.h"

namespace {

using pagetest::AddImage;
using pagetest::Doc;
using pagetest::OpenPage;

// Writes the low byte first, the byte order of BMP header fields. The four bytes from `at` must
// already lie inside the string, since nothing here makes it grow.
void Put32(std::string* s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*s)[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The top byte is widened to unsigned before the shift: as a plain int, a value of 0x80 or more
// moved up 24 bits would not fit.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// A bottom-up BMP whose picture row r (from the top) holds the value
// first + r in every sample (24 bits: B = G = R; 8 bits: the palette index;
// 1 bit: all bits set for odd values). Palettes: 8-bit entry i is
// {i, 100, 200}; 1-bit entries are {1, 2, 3} and {4, 5, 6}.
std::string Bmp(int w, int h, int bpp, int first) {
  // BMP rows are padded to whole 4-byte units. Four pixels at 24 bits are 96 bits, so 12 bytes;
  // nine pixels at 1 bit still take 4 bytes.
  const int rowBytes = ((w * bpp + 31) / 32) * 4;
  // A palette entry takes 4 bytes, so the pixels start at 54 for 24 bits, at 1078 for 8 bits and
  // at 62 for 1 bit.
  const int palette = bpp == 8 ? 1024 : (bpp == 1 ? 8 : 0);
  const int offset = 54 + palette;
  // Zero filling settles every header field not set below, the image size at 34 among them, as
  // well as the unused fourth byte of each palette entry and the row padding.
  std::string s(static_cast<size_t>(offset + rowBytes * h), '\0');
  s[0] = 'B';
  s[1] = 'M';
  Put32(&s, 2, static_cast<uint32_t>(s.size()));
  Put32(&s, 10, static_cast<uint32_t>(offset));
  Put32(&s, 14, 40);
  Put32(&s, 18, static_cast<uint32_t>(w));
  Put32(&s, 22, static_cast<uint32_t>(h));
  s[26] = 1;
  s[28] = static_cast<char>(bpp);
  for (int i = 0; bpp == 8 && i < 256; ++i) {
    s[static_cast<size_t>(54 + 4 * i)] = static_cast<char>(i);
    s[static_cast<size_t>(55 + 4 * i)] = 100;
    s[static_cast<size_t>(56 + 4 * i)] = static_cast<char>(200);
  }
  if (bpp == 1) {
    const char mono[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    std::memcpy(&s[54], mono, 8);
  }
  for (int r = 0; r < h; ++r) {
    const int v = first + r;
    // Bottom-up order puts the top row last in the file. With two rows of 12 bytes at offset 54,
    // picture row 0 starts at 66 and row 1 at 54.
    char* row = &s[static_cast<size_t>(offset + (h - 1 - r) * rowBytes)];
    if (bpp == 24) std::memset(row, v, static_cast<size_t>(3 * w));
    if (bpp == 8) std::memset(row, v, static_cast<size_t>(w));
    if (bpp == 1) std::memset(row, (v % 2) ? 0xFF : 0x00, static_cast<size_t>((w + 7) / 8));
  }
  return s;
}

// The joined file as read back.
struct Joined {
  uint32_t offset = 0, width = 0, height = 0, bpp = 0, imageSize = 0, fileSize = 0;
  std::vector<uint8_t> bytes;
  // First byte of picture row r counted from the top.
  const uint8_t* Row(uint32_t r) const {
    // The row length comes from the header that was read back, so a wrong width or depth there
    // also shows up as wrong pixels. r must be below height, or the unsigned subtraction wraps.
    const uint32_t rowBytes = ((width * bpp + 31) / 32) * 4;
    return bytes.data() + offset + (height - 1 - r) * rowBytes;
  }
};

Joined ReadJoined(const ImgTD& image) {
  Joined j;
  // Without a full 54-byte header the result stays all zero, so a missing or cut-off file fails
  // the caller's comparisons instead of being read past its end.
  if (image.data.data == nullptr || image.data.length < 54) return j;
  j.bytes.assign(image.data.data, image.data.data + image.data.length);
  j.fileSize = Get32(&j.bytes[2]);
  j.offset = Get32(&j.bytes[10]);
  j.width = Get32(&j.bytes[18]);
  j.height = Get32(&j.bytes[22]);
  j.bpp = j.bytes[28];
  j.imageSize = Get32(&j.bytes[34]);
  return j;
}

// A record as the page would list it. The drawn height is h * scaleY: with the default 5, a strip
// of two rows is 10 units high, which is why the tests place the next one 10 lower.
ImgTD Strip(const std::string& bytes, int32_t form, float x, float y, float w, float h, float scaleY = 5.0f) {
  ImgTD image;
  image.dataForm = form;
  image.x = x;
  image.y = y;
  image.sampleWidth = w;
  image.sampleHeight = h;
  image.scaleY = scaleY;
  EXPECT_EQ(AppendByteBuffer(&image.data, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
  return image;
}

// One merge call with its input records and its result. It owns the bytes of both: the destructor
// frees each record and the item, so a record whose bytes were handed over has to come back with a
// null pointer, or the same block would be freed twice.
struct Merge {
  std::vector<ImgTD> images;
  ImgTD out{};
  int32_t cursor = 0;
  Status result = Status::kSyntax;  // not run yet
  ~Merge() {
    for (ImgTD& i : images) FreeByteBuffer(&i.data);
    FreeByteBuffer(&out.data);
  }
  RecordBytes bytes = RecordBytes::kHandOver;
  std::vector<uint8_t> first;  // the first record's bytes before the merge
  // Has to run before the merge, because a handing merge may take the first record's bytes away.
  // It needs at least one record.
  void Note() { first.assign(images[0].data.data, images[0].data.data + images[0].data.length); }
  void RunBitmap() {
    Note();
    result = MergeImageStripsBitmap(&out, images, 0, &cursor, bytes);
  }
  void RunDecoded() {
    Note();
    result = MergeImageStripsDecoded(nullptr, &out, images, 0, &cursor, bytes);
  }
  // The item holds the first record's bytes; a copying merge leaves the
  // record its own, a handing one leaves it none when it went alone.
  bool KeptFirst() const {
    const bool record = bytes == RecordBytes::kCopy ? images[0].data.length == static_cast<int32_t>(first.size())
                                                    : images[0].data.data == nullptr;
    return record && out.data.length == static_cast<int32_t>(first.size()) &&
           std::memcmp(out.data.data, first.data(), first.size()) == 0;
  }
};

TEST(PageStrips, ThreeBmpStripsAreDeliveredAsOneBitmap) {
  OpenPage page(Doc({testkit::PageSpec{}}));
  DocContextTD* ctx = page.ctx();
  for (int k = 0; k < 3; ++k) {
    // AddImage returns the stored record, so the number lands on the page's own entry. The pixel
    // values start at 0, 10 and 20, which tells the strips apart after joining.
    AddImage(ctx, IMAGE_BITMAP, Bmp(4, 2, 24, 10 * k), 100, 500 - 10.0f * k, 4, 2, 5).objectNumber = k + 1;
  }
  ASSERT_EQ(page.Next(), PDF_OK);
  ASSERT_EQ(page.item.kind, CONTENT_IMAGE);
  EXPECT_EQ(page.cursor, 3);
  const ImgTD& image = page.item.image;
  EXPECT_EQ(image.dataForm, IMAGE_BITMAP);
  // The strips carry 1, 2 and 3; the joined item's number equals their sum.
  EXPECT_EQ(image.objectNumber, 6);
  EXPECT_EQ(image.sampleWidth, 4);
  EXPECT_EQ(image.sampleHeight, 6);
  EXPECT_FLOAT_EQ(image.scaleY, 5);
  EXPECT_FLOAT_EQ(image.x, 100);
  EXPECT_FLOAT_EQ(image.y, 792 - 480);  // the lowest strip's y, in the page frame
  const Joined j = ReadJoined(image);
  EXPECT_EQ(j.width, 4u);
  EXPECT_EQ(j.height, 6u);
  EXPECT_EQ(j.bpp, 24u);
  EXPECT_EQ(j.offset, 54u);
  EXPECT_EQ(j.imageSize, 6u * 12u);
  EXPECT_EQ(j.fileSize, j.bytes.size());
  const int top[6] = {0, 1, 10, 11, 20, 21};
  for (uint32_t r = 0; r < 6; ++r) EXPECT_EQ(j.Row(r)[0], top[r]) << r;
  // The cursor already stands behind all three records, so the next call finds the page's end and
  // no strip comes a second time.
  ASSERT_EQ(page.Next(), PDF_OK);
  EXPECT_EQ(page.item.kind, CONTENT_LAST_PAGE_END);
}

TEST(PageStrips, WhichRecordsContinueThePicture) {
  struct Case {
    const char* name;
    // A plain function and not a ready list, because each run takes over and frees its records'
    // bytes and the second mode needs fresh ones.
    std::vector<ImgTD> (*make)();
    int32_t cursor;
    uint32_t height;  // of the joined BMP; 0: the first record kept as it was
  };
  const std::string s = Bmp(4, 2, 24, 0);
  // Static, so that the lambdas can use it without a capture; one with a capture would not convert
  // to the function pointer in Case.
  static std::string strip;
  strip = s;
  // Most rows change one thing in a pair that would join: two 4 x 2 strips at y 500 and 490. For
  // the drawn height, 2 rows * 17.5 give 35. Where a continuing record has no pixels, the cursor
  // still passes it, but the result has only the first strip's 2 rows and the third record is left
  // for later.
  const Case cases[] = {
      {"x differs by 0.2", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(strip, 1, 100.2f, 490, 4, 2)}; }, 1, 0},
      {"sample widths differ", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(Bmp(5, 2, 24, 0), 1, 100, 490, 5, 2)}; }, 1, 0},
      {"drawn height 35", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(strip, 1, 100, 490, 4, 2, 17.5f)}; }, 1, 0},
      {"the next lies higher", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(strip, 1, 100, 510, 4, 2)}; }, 1, 0},
      {"101 by 101", [] { return std::vector<ImgTD>{Strip(Bmp(101, 101, 24, 0), 1, 100, 500, 101, 101, 0.1f), Strip(Bmp(101, 1, 24, 0), 1, 100, 490, 101, 1)}; }, 1, 0},
      {"first without pixels", [] { return std::vector<ImgTD>{Strip(strip.substr(0, 54), 1, 100, 500, 4, 2), Strip(strip, 1, 100, 490, 4, 2)}; }, 1, 0},
      {"the last record continues", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(strip, 1, 100, 490, 4, 2)}; }, 2, 4},
      {"a continuing record without pixels ends it", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(strip.substr(0, 40), 1, 100, 490, 4, 2), Strip(strip, 1, 100, 480, 4, 2)}; }, 2, 2},
      {"another depth", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(Bmp(4, 2, 8, 0), 1, 100, 490, 4, 2)}; }, 1, 0},
      // Sizes that do not fit the bytes are refused, never read past.
      {"header width differs from the record", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(Bmp(5, 2, 24, 0), 1, 100, 490, 4, 2)}; }, 1, 0},
      {"rows run past the bytes", [] { return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(strip.substr(0, strip.size() - 1), 1, 100, 490, 4, 2)}; }, 1, 0},
      {"huge header width", [] {
         std::string huge = strip;
         // Only the header's width field at 18 changes; the record still says 4. The row length
         // computed from such a width would not fit 32 bits.
         Put32(&huge, 18, 0x7FFFFFFF);
         return std::vector<ImgTD>{Strip(huge, 1, 100, 500, 4, 2), Strip(strip, 1, 100, 490, 4, 2)};
       }, 1, 0},
      {"huge header height", [] {
         std::string huge = strip;
         // The height field at 22 claims far more rows than the bytes hold. This time it is the
         // second strip, so the first goes out alone.
         Put32(&huge, 22, 0x7FFFFFFF);
         return std::vector<ImgTD>{Strip(strip, 1, 100, 500, 4, 2), Strip(huge, 1, 100, 490, 4, 2)};
       }, 1, 0},
  };
  for (const Case& c : cases) {
    // Both modes must agree on the cursor and the picture; they differ only in who holds the first
    // record's bytes afterwards, which KeptFirst checks.
    for (const RecordBytes bytes : {RecordBytes::kHandOver, RecordBytes::kCopy}) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(bytes == RecordBytes::kCopy ? "copied" : "handed over");
      Merge m;
      m.bytes = bytes;
      m.images = c.make();
      m.RunBitmap();
      EXPECT_EQ(m.cursor, c.cursor);
      if (c.height == 0) {
        EXPECT_TRUE(m.KeptFirst());
        EXPECT_EQ(m.out.dataForm, IMAGE_BITMAP);
      } else {
        const Joined j = ReadJoined(m.out);
        EXPECT_EQ(j.height, c.height);
        EXPECT_EQ(m.out.sampleHeight, static_cast<float>(c.height));
      }
    }
  }
}

TEST(PageStrips, OneBitStripsStayOneBitWithTheFirstPalette) {
  Merge m;
  // Nine pixels need a second byte in each row, so the width is not a whole number of bytes.
  m.images = {Strip(Bmp(9, 2, 1, 0), 1, 100, 500, 9, 2), Strip(Bmp(9, 3, 1, 1), 1, 100, 490, 9, 3)};
  std::memset(m.images[1].data.data + 54, 9, 8);  // the second strip's own palette is not used
  m.RunBitmap();
  EXPECT_EQ(m.cursor, 2);
  const Joined j = ReadJoined(m.out);
  EXPECT_EQ(j.bpp, 1u);
  EXPECT_EQ(j.offset, 62u);
  EXPECT_EQ(j.height, 5u);
  EXPECT_EQ(std::vector<uint8_t>(j.bytes.begin() + 54, j.bytes.begin() + 62),
            std::vector<uint8_t>({1, 2, 3, 0, 4, 5, 6, 0}));
  // Top to bottom: 0, 1 of the upper strip, then 1, 2, 3 of the lower one.
  const uint8_t bits[5] = {0x00, 0xFF, 0xFF, 0x00, 0xFF};
  for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(j.Row(r)[0], bits[r]) << r;
}

TEST(PageStrips, PaletteStripsBecomeTwentyFourBits) {
  Merge m;
  // A strip of one row at scale 5 is drawn 5 high, so the lower one lies at 495.
  m.images = {Strip(Bmp(3, 1, 8, 7), 1, 100, 500, 3, 1), Strip(Bmp(3, 1, 8, 9), 1, 100, 495, 3, 1)};
  m.RunBitmap();
  EXPECT_EQ(m.cursor, 2);
  const Joined j = ReadJoined(m.out);
  EXPECT_EQ(j.bpp, 24u);
  EXPECT_EQ(j.offset, 54u);
  ASSERT_EQ(j.height, 2u);
  for (uint32_t x = 0; x < 3; ++x) {
    // Index 7 is looked up in the strip's palette and written out as that entry's three bytes, so
    // the joined file needs no palette and its pixels start at 54.
    EXPECT_EQ(std::vector<uint8_t>(j.Row(0) + 3 * x, j.Row(0) + 3 * x + 3), std::vector<uint8_t>({7, 100, 200}));
    EXPECT_EQ(std::vector<uint8_t>(j.Row(1) + 3 * x, j.Row(1) + 3 * x + 3), std::vector<uint8_t>({9, 100, 200}));
  }
}

// Stands in for the graphics library: the first encoded byte is the red
// value of every sample of a 50 x 10 strip.
Status FakeRaster(const uint8_t* bytes, int32_t n, ByteBufferTD* rows) {
  // The size is fixed whatever the input, so each strip in the test has to be 50 x 10. Blue is 255
  // and green 0, which makes a mix-up of the colour order visible.
  std::vector<uint8_t> rgb(50 * 10 * 3);
  for (size_t i = 0; i < rgb.size(); i += 3) {
    rgb[i] = n > 0 ? bytes[0] : 0;
    rgb[i + 1] = 0;
    rgb[i + 2] = 255;
  }
  return AppendByteBuffer(rows, rgb.data(), static_cast<int32_t>(rgb.size()));
}

TEST(PageStrips, EncodedStripsAreDecodedAndJoined) {
  Merge m;
  for (int k = 0; k < 3; ++k) m.images.push_back(Strip(std::string(1, static_cast<char>(k + 1)) + "jpg", 2, 100, 500 - 10.0f * k, 50, 10, 1));
  // Lies at another x, so it ends the picture and the cursor stops at 3.
  m.images.push_back(Strip("xjpg", 2, 300, 400, 50, 10, 1));
  SetStripRasterDecoder(FakeRaster);
  m.RunDecoded();
  // The setter takes no document or merge, so the decoder is removed at once; the second half of
  // this test relies on there being none.
  SetStripRasterDecoder(nullptr);
  EXPECT_EQ(m.result, Status::kOk);
  EXPECT_EQ(m.cursor, 3);
  EXPECT_EQ(m.out.dataForm, IMAGE_BITMAP);
  EXPECT_EQ(m.out.sampleWidth, 50);
  EXPECT_EQ(m.out.sampleHeight, 30);
  EXPECT_FLOAT_EQ(m.out.scaleY, 1);
  EXPECT_FLOAT_EQ(m.out.y, 480);
  const Joined j = ReadJoined(m.out);
  EXPECT_EQ(j.width, 50u);
  EXPECT_EQ(j.height, 30u);
  EXPECT_EQ(j.bpp, 24u);
  for (uint32_t r : {0u, 10u, 29u}) {
    // BMP stores blue first, so the decoder's red comes last: rows 0, 10 and 29 give 1, 2 and 3,
    // one row from each strip.
    EXPECT_EQ(std::vector<uint8_t>(j.Row(r), j.Row(r) + 3), std::vector<uint8_t>({255, 0, static_cast<uint8_t>(r / 10 + 1)}));
  }

  // Without a raster decoder an encoded strip goes out alone, still encoded.
  Merge plain;
  plain.images.push_back(Strip("1jpg", 2, 100, 500, 50, 10, 1));
  plain.images.push_back(Strip("2jpg", 2, 100, 490, 50, 10, 1));
  plain.RunDecoded();
  EXPECT_EQ(plain.cursor, 1);
  EXPECT_EQ(plain.out.dataForm, IMAGE_JPEG);
  EXPECT_TRUE(plain.KeptFirst());
}

}  // namespace
