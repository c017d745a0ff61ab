#include "graphics/image_files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Buf {
  ByteBufferTD b{};
  explicit Buf(const Bytes& bytes = Bytes()) {
    if (!bytes.empty()) EXPECT_EQ(AppendByteBuffer(&b, bytes.data(), static_cast<int32_t>(bytes.size())), 0);
  }
  ~Buf() { FreeByteBuffer(&b); }
  Bytes bytes() const { return b.data ? Bytes(b.data, b.data + b.length) : Bytes(); }
};

uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A PNG read back as RGBA rows, with its pHYs.
struct Png {
  int width = 0, height = 0;
  png_uint_32 resX = 0, resY = 0;
  Bytes rgba;
};

struct Reader {
  const Bytes* data;
  size_t at = 0;
};

void ReadFn(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->at + n > r->data->size()) png_error(png, "short");
  std::memcpy(out, r->data->data() + r->at, n);
  r->at += n;
}

Png ReadPng(const Bytes& file) {
  Png out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Reader reader{&file};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "PNG does not parse";
    return Png();
  }
  png_set_read_fn(png, &reader, ReadFn);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  int unit = 0;
  png_get_pHYs(png, info, &out.resX, &out.resY, &unit);
  out.rgba.resize(static_cast<size_t>(out.width * out.height * 4));
  std::vector<png_bytep> rows(static_cast<size_t>(out.height));
  for (int r = 0; r < out.height; ++r) rows[static_cast<size_t>(r)] = out.rgba.data() + r * out.width * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

TEST(ImageFiles, FlipRgbRowsPadsAndReverses) {
  Buf b(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  ASSERT_EQ(FlipRgbRows(&b.b, 3, 2, nullptr), 0);
  EXPECT_EQ(b.bytes(), (Bytes{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
  // Short data: the missing row stays blank, nothing is read past.
  Buf s(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(FlipRgbRows(&s.b, 3, 2, nullptr), 0);
  EXPECT_EQ(s.bytes().size(), 24u);
  EXPECT_EQ(s.bytes()[12], 3);
  EXPECT_EQ(s.bytes()[0], 0);
}

TEST(ImageFiles, BmpLayouts) {
  Buf mono(Bytes(20, 0xAA));
  ASSERT_EQ(FlipBitmapRows(&mono.b, 10, 10, nullptr), 0);
  const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  Buf file;
  ASSERT_EQ(WriteBmpImage(10, 10, 1, palette, 8, mono.b.data, mono.b.length, &file.b), 0);
  const Bytes f = file.bytes();
  ASSERT_EQ(f.size(), 102u);
  EXPECT_EQ(U32(f, 2), 102u);
  EXPECT_EQ(U32(f, 10), 62u);

  Buf rgb(Bytes(30000, 7));
  ASSERT_EQ(EncodeRasterAsBmp(&rgb.b, 100.0f, 100.0f), 0);
  EXPECT_EQ(rgb.bytes().size(), 54u + 30000u);
  Buf grey(Bytes(10000, 7));
  ASSERT_EQ(EncodeRasterAsBmp(&grey.b, 100.0f, 100.0f), 0);
  EXPECT_EQ(grey.bytes().size(), 54u + 1024u + 10000u);
  Buf odd(Bytes(77, 7));
  EXPECT_EQ(EncodeRasterAsBmp(&odd.b, 100.0f, 100.0f), 1);
}

TEST(ImageFiles, WideSamplesKeepTheirHighByte) {
  Buf b(Bytes{0x12, 0x34, 0xAB, 0xCD});
  ReduceWideSamples(&b.b);
  EXPECT_EQ(b.bytes(), (Bytes{0x12, 0xAB}));
}

TEST(ImageFiles, ReversePaletteForDecode) {
  const Bytes blackWhite = {0, 0, 0, 0, 255, 255, 255, 0};
  ImgTD plain;
  Buf p(blackWhite);
  int32_t flag = 0;
  ReversePaletteForDecode(plain, 1, false, &p.b, &flag);
  EXPECT_EQ(p.bytes(), (Bytes{255, 255, 255, 0, 0, 0, 0, 0}));
  ImgTD mask;
  mask.maskFlag = 1;
  Buf m(blackWhite);
  ReversePaletteForDecode(mask, 1, false, &m.b, &flag);
  EXPECT_EQ(m.bytes(), blackWhite);
  // A JBIG2 mask toggles BlackIs1 and then reverses.
  Buf j(blackWhite);
  flag = 0;
  ReversePaletteForDecode(mask, 1, true, &j.b, &flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(j.bytes(), (Bytes{255, 255, 255, 0, 0, 0, 0, 0}));
  // A palette shorter than the depth allows is reversed within what it holds.
  Buf shortPal(Bytes{1, 1, 1, 0, 2, 2, 2, 0});
  flag = 0;
  ReversePaletteForDecode(plain, 8, false, &shortPal.b, &flag);
  EXPECT_EQ(shortPal.bytes(), (Bytes{2, 2, 2, 0, 1, 1, 1, 0}));
}

TEST(ImageFiles, PngWritersReadBack) {
  // 200 x 100 drawn at 100 x 50 points: 5668 pixels per metre.
  PngSizeTD size{200, 100, 100.0, 50.0};
  const Bytes maskRows(static_cast<size_t>(PaddedRow(25) * 100), 0x0F);  // left half bits 0, right half 1
  Buf out;
  ASSERT_EQ(WriteMaskPng(maskRows.data(), static_cast<int64_t>(maskRows.size()), size, 200, 10, 20, 0, &out.b), 0);
  const Png mask = ReadPng(out.bytes());
  EXPECT_EQ(mask.width, 200);
  EXPECT_EQ(mask.resX, 5668u);
  EXPECT_EQ(mask.resY, 5668u);
  const uint8_t* px = mask.rgba.data();
  EXPECT_EQ((Bytes{px[0], px[1], px[2], px[3]}), (Bytes{200, 10, 20, 255}));  // bit 0: fill colour
  EXPECT_EQ(px[4 * 4 + 3], 0);                                                  // bit 1: see-through

  // Soft mask: alpha is the mask byte; base rows are blue-green-red.
  PngSizeTD small{2, 1, 2.0, 1.0};
  const Bytes base = {30, 20, 10, 60, 50, 40, 0, 0};
  const Bytes soft = {128, 7, 0, 0};
  Buf sm;
  ASSERT_EQ(WriteSoftMaskedPng(base.data(), 8, soft.data(), 4, small, 0, &sm.b), 0);
  EXPECT_EQ(ReadPng(sm.bytes()).rgba, (Bytes{10, 20, 30, 128, 40, 50, 60, 7}));

  // Colour key: the first pixel lies in the key's ranges.
  Buf ck;
  ASSERT_EQ(WriteColorKeyedPng(base.data(), 8, small, Bytes{5, 15, 25, 12, 22, 32}, &ck.b), 0);
  const Png keyed = ReadPng(ck.bytes());
  EXPECT_EQ(keyed.rgba[3], 0);
  EXPECT_EQ(keyed.rgba[7], 255);

  // Indexed with a key pair making index 1 transparent.
  const Bytes pal = {0, 0, 255, 0, 0, 255, 0, 0};
  const Bytes idx = {0x40, 0, 0, 0};  // 2 bits per pixel: 1, 0
  Buf ik;
  ASSERT_EQ(WriteIndexedKeyedPng(idx.data(), 4, pal.data(), 8, 2, small, {1, 1}, &ik.b), 0);
  EXPECT_EQ(ReadPng(ik.bytes()).rgba, (Bytes{0, 255, 0, 0, 255, 0, 0, 255}));
}

}  // namespace
