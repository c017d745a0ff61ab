#include "graphics/image_files.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "colour_test_util.h"
#include "png_test_util.h"
#include "document/doc_context.h"
#include "graphics/colour_types.h"
#include "graphics/icc_colour.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Buf {
  ByteBufferTD b{};
  explicit Buf(const Bytes& bytes = Bytes()) {
    if (!bytes.empty()) {
      EXPECT_EQ(AppendByteBuffer(&b, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
    }
  }
  ~Buf() { FreeByteBuffer(&b); }
  Bytes bytes() const { return b.data ? Bytes(b.data, b.data + b.length) : Bytes(); }
};

uint32_t U32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// A PNG read back as RGBA rows, with its pHYs; a file libpng refuses fails.
pngtest::PngImage ReadPng(const Bytes& file) {
  pngtest::PngImage png = pngtest::ReadPngRgba(file);
  if (!png.parsed) ADD_FAILURE() << "PNG does not parse";
  return png;
}

TEST(ImageFiles, FlipRgbRowsPadsAndReverses) {
  Buf b(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
  ASSERT_EQ(FlipRgbRows(&b.b, 3, 2, nullptr), Status::kOk);
  EXPECT_EQ(b.bytes(), (Bytes{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
  // Short data: the missing row stays blank, nothing is read past.
  Buf s(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_EQ(FlipRgbRows(&s.b, 3, 2, nullptr), Status::kOk);
  EXPECT_EQ(s.bytes().size(), 24u);
  EXPECT_EQ(s.bytes()[12], 3);
  EXPECT_EQ(s.bytes()[0], 0);
}

TEST(ImageFiles, BmpLayouts) {
  Buf mono(Bytes(20, 0xAA));
  ASSERT_EQ(FlipBitmapRows(&mono.b, 10, 10, nullptr), Status::kOk);
  const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
  Buf file;
  ASSERT_EQ(WriteBmpImage(10, 10, 1, palette, 8, mono.b.data, mono.b.length, &file.b), Status::kOk);
  const Bytes f = file.bytes();
  ASSERT_EQ(f.size(), 102u);
  EXPECT_EQ(U32(f, 2), 102u);
  EXPECT_EQ(U32(f, 10), 62u);

  Buf rgb(Bytes(30000, 7));
  ASSERT_EQ(EncodeRasterAsBmp(&rgb.b, 100.0f, 100.0f), Status::kOk);
  EXPECT_EQ(rgb.bytes().size(), 54u + 30000u);
  Buf grey(Bytes(10000, 7));
  ASSERT_EQ(EncodeRasterAsBmp(&grey.b, 100.0f, 100.0f), Status::kOk);
  EXPECT_EQ(grey.bytes().size(), 54u + 1024u + 10000u);
  Buf odd(Bytes(77, 7));
  EXPECT_EQ(EncodeRasterAsBmp(&odd.b, 100.0f, 100.0f), Status::kNotApplicable);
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
  ASSERT_EQ(WriteMaskPng(maskRows.data(), static_cast<int64_t>(maskRows.size()), size, 200, 10, 20, 0, &out.b),
            Status::kOk);
  const pngtest::PngImage mask = ReadPng(out.bytes());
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
  ASSERT_EQ(WriteSoftMaskedPng(base.data(), 8, soft.data(), 4, small, 0, &sm.b), Status::kOk);
  EXPECT_EQ(ReadPng(sm.bytes()).rgba, (Bytes{10, 20, 30, 128, 40, 50, 60, 7}));

  // Colour key: the first pixel lies in the key's ranges.
  Buf ck;
  ASSERT_EQ(WriteColorKeyedPng(base.data(), 8, small, Bytes{5, 15, 25, 12, 22, 32}, &ck.b), Status::kOk);
  const pngtest::PngImage keyed = ReadPng(ck.bytes());
  EXPECT_EQ(keyed.rgba[3], 0);
  EXPECT_EQ(keyed.rgba[7], 255);

  // Indexed with a key pair making index 1 transparent.
  const Bytes pal = {0, 0, 255, 0, 0, 255, 0, 0};
  const Bytes idx = {0x40, 0, 0, 0};  // 2 bits per pixel: 1, 0
  Buf ik;
  ASSERT_EQ(WriteIndexedKeyedPng(idx.data(), 4, pal.data(), 8, 2, small, {1, 1}, &ik.b), Status::kOk);
  EXPECT_EQ(ReadPng(ik.bytes()).rgba, (Bytes{0, 255, 0, 0, 255, 0, 0, 255}));
}

}  // namespace

namespace {

TEST(ImageFiles, NibbleRowsByComponentCount) {
  struct Case {
    const char* what;
    int32_t width, rows, components;
    Bytes in;
    float scaleY;
    Bytes out;
    int32_t bpp;
  };
  const std::vector<Case> cases = {
      // Two bytes a pixel: full cyan is (0, 255, 255); full black is black. Written blue, green, red.
      {"cmyk", 2, 1, 4, {0xF0, 0x00, 0x00, 0x0F}, 1, {255, 255, 0, 0, 0, 0, 0, 0}, 24},
      // Half cyan under no black: red 255 x (1 - 8/15) = 119.
      {"cmyk half", 1, 1, 4, {0x80, 0x00}, 1, {255, 255, 119, 0}, 24},
      // Three fields a pixel, each times 17.
      {"rgb", 2, 1, 3, {0xF0, 0x0F, 0x80}, 1, {0, 0, 255, 0, 136, 255, 0, 0}, 24},
      // One component: packed rows copied, bottom-up.
      {"grey", 3, 2, 1, {0x12, 0x30, 0x45, 0x60}, 1, {0x45, 0x60, 0, 0, 0x12, 0x30, 0, 0}, 4},
      // Drawn with reversed rows: the order stays.
      {"grey reversed", 3, 2, 1, {0x12, 0x30, 0x45, 0x60}, -1, {0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0}, 4},
      // The data lacks the second row: it stays blank, nothing is read past.
      {"short", 3, 2, 1, {0x12, 0x30}, 1, {0, 0, 0, 0, 0x12, 0x30, 0, 0}, 4},
  };
  for (const Case& c : cases) {
    Buf b(c.in);
    ImgTD rec;
    rec.scaleX = 1;
    rec.scaleY = c.scaleY;
    int32_t bpp = 4;
    ASSERT_EQ(ConvertNibbleRowsToRgb(&b.b, c.width, c.rows, &bpp, c.components, &rec), Status::kOk) << c.what;
    EXPECT_EQ(b.bytes(), c.out) << c.what;
    EXPECT_EQ(bpp, c.bpp) << c.what;
  }
}

// A BMP whose palette holds only `entries` entries before its pixels.
Bytes PaletteBmp(int32_t width, int32_t height, int32_t bpp, const Bytes& palette, const Bytes& pixels,
                 bool writeImageSize = true) {
  Bytes f(54, 0);
  f[0] = 'B';
  f[1] = 'M';
  const auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(2, static_cast<uint32_t>(54 + palette.size() + pixels.size()));
  put(10, static_cast<uint32_t>(54 + palette.size()));
  put(14, 40);
  put(18, static_cast<uint32_t>(width));
  put(22, static_cast<uint32_t>(height));
  f[26] = 1;
  f[28] = static_cast<uint8_t>(bpp);
  if (writeImageSize) put(34, static_cast<uint32_t>(pixels.size()));
  f.insert(f.end(), palette.begin(), palette.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

TEST(ImageFiles, PaletteBmpsWidenToTwentyFourBits) {
  const Bytes twoColours = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
  struct Case {
    const char* what;
    Bytes bmp;
    int32_t width, height, bpp;
    Bytes pixels;  // the 24-bit rows expected, as stored
  };
  const std::vector<Case> cases = {
      {"1 bit", PaletteBmp(3, 1, 1, twoColours, {0xA0, 0, 0, 0}), 3, 1, 1, {255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0}},
      {"4 bits", PaletteBmp(2, 1, 4, twoColours, {0x10, 0, 0, 0}), 2, 1, 4, {255, 0, 0, 0, 0, 255, 0, 0}},
      // Index 5 has no entry in a two-entry palette: black.
      {"8 bits past the palette", PaletteBmp(2, 1, 8, twoColours, {1, 5, 0, 0}), 2, 1, 8, {255, 0, 0, 0, 0, 0, 0, 0}},
      {"no image size", PaletteBmp(2, 1, 8, twoColours, {0, 1, 0, 0}, false), 2, 1, 8, {0, 0, 255, 255, 0, 0, 0, 0}},
      {"two rows", PaletteBmp(1, 2, 8, twoColours, {0, 0, 0, 0, 1, 0, 0, 0}), 1, 2, 8, {0, 0, 255, 0, 255, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Buf b(c.bmp);
    ASSERT_EQ(ExpandBmpTo24Bit(&b.b, c.width, c.height, c.bpp), Status::kOk) << c.what;
    const Bytes f = b.bytes();
    ASSERT_EQ(f.size(), 54u + c.pixels.size()) << c.what;
    EXPECT_EQ(f[28], 24) << c.what;
    EXPECT_EQ(U32(f, 10), 54u) << c.what;
    EXPECT_EQ(Bytes(f.begin() + 54, f.end()), c.pixels) << c.what;
  }
  // An image size beyond the file is no BMP to widen.
  Bytes lying = PaletteBmp(2, 1, 8, twoColours, {0, 1, 0, 0});
  lying[34] = 0xFF;
  lying[35] = 0xFF;
  Buf l(lying);
  EXPECT_EQ(ExpandBmpTo24Bit(&l.b, 2, 1, 8), Status::kNotApplicable);
  EXPECT_EQ(l.bytes(), lying);
}

// A context whose caller set an RGB input profile of straight curves and
// an sRGB output profile: mid grey 128 comes out near 188.
struct ProfiledContext {
  DocContextTD ctx;
  ProfiledContext() {
    std::istringstream linear(colourtest::LinearRgbProfile());
    std::istringstream srgb(colourtest::SrgbProfile());
    EXPECT_EQ(SetUserColorSpace(ctx.colour, USERCS_OUTPUT_RGB, &srgb), Status::kOk);
    EXPECT_EQ(SetUserColorSpace(ctx.colour, USERCS_INPUT_RGB, &linear), Status::kOk);
  }
};

TEST(ImageFiles, CallersProfileConvertsSamplesAndTurnsReversedRows) {
  ProfiledContext profiled;
  DocContextTD plain;
  struct Case {
    const char* what;
    DocContextTD* ctx;
    Bytes in;
    float scaleY;
    int32_t comps;    // expected after
    int32_t family;   // expected after (starts DeviceGray)
    bool converted;   // samples went through the profile
  };
  const Bytes rgbRows = {128, 128, 128, 0, 0, 0};  // 1 x 2: grey over black
  const std::vector<Case> cases = {
      {"rgb through the profile", &profiled.ctx, rgbRows, 1, 3, CS_DEVICERGB, true},
      {"no profiles", &plain, rgbRows, 1, 1, CS_DEVICEGRAY, false},
      {"grey has no grey profile", &profiled.ctx, {128, 0}, 1, 1, CS_DEVICEGRAY, false},
      {"reversed rows turned, unconverted", &plain, rgbRows, -1, 1, CS_DEVICEGRAY, false},
  };
  for (const Case& c : cases) {
    Buf b(c.in);
    ImgTD rec;
    rec.family = CS_DEVICEGRAY;
    rec.scaleX = 1;
    rec.scaleY = c.scaleY;
    int32_t comps = 1;
    ASSERT_EQ(ConvertWithUserProfile(&c.ctx->colour, &rec, &b.b, &comps, 1, 2), Status::kOk) << c.what;
    EXPECT_EQ(comps, c.comps) << c.what;
    EXPECT_EQ(rec.family, c.family) << c.what;
    Bytes expect = c.in;
    if (c.scaleY < 0) std::swap_ranges(expect.begin(), expect.begin() + 3, expect.begin() + 3);
    if (c.converted) {
      ASSERT_EQ(b.bytes().size(), 6u) << c.what;
      EXPECT_NEAR(b.bytes()[0], 188, 3) << c.what;
      EXPECT_EQ(b.bytes()[3], 0) << c.what;
    } else {
      EXPECT_EQ(b.bytes(), expect) << c.what;
    }
  }
}

TEST(ImageFiles, BitmapColoursGoThroughTheCallersProfile) {
  ProfiledContext profiled;
  const uint8_t palette[8] = {0, 0, 0, 0, 128, 128, 128, 0};
  const Bytes pixels = {0x40, 0, 0, 0};
  Buf withPalette;
  ASSERT_EQ(WriteBmpImage(&profiled.ctx.colour, 2, 1, 1, palette, 8, pixels.data(), 4, &withPalette.b), Status::kOk);
  Bytes f = withPalette.bytes();
  ASSERT_EQ(f.size(), 54u + 8u + 4u);
  EXPECT_NEAR(f[58], 188, 3);
  EXPECT_EQ(f[54], 0);
  EXPECT_EQ(Bytes(f.begin() + 62, f.end()), pixels);  // indices unchanged

  const Bytes rgb = {128, 128, 128, 0, 0, 0, 0, 0};  // one pixel, padded row
  Buf direct;
  ASSERT_EQ(WriteBmpImage(&profiled.ctx.colour, 2, 1, 24, nullptr, 0, rgb.data(), 8, &direct.b), Status::kOk);
  f = direct.bytes();
  ASSERT_EQ(f.size(), 54u + 8u);
  EXPECT_NEAR(f[54], 188, 3);
  EXPECT_EQ(f[57], 0);
  // Without the caller's profiles the bytes stay.
  DocContextTD plain;
  Buf same;
  ASSERT_EQ(WriteBmpImage(&plain.colour, 2, 1, 24, nullptr, 0, rgb.data(), 8, &same.b), Status::kOk);
  f = same.bytes();
  EXPECT_EQ(Bytes(f.begin() + 54, f.end()), rgb);
}

}  // namespace
