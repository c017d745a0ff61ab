// Imagent's conversions through its one entry point, with real files: BMP to
// PNG (every depth and row order, every rotation; read back with libpng) and
// JPEG re-encoding (Exif-only and Adobe CMYK inputs), and the refusals.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../picture_fixtures.h"
#include "imagent/imagent.h"
#include "imagent/jpeg_codec.h"

namespace {

namespace fs = std::filesystem;

// Owns a fresh directory for one test and removes it with its contents when the test leaves scope,
// also after a failed ASSERT.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "imagent_test_XXXXXX").string();
    // mkdtemp replaces the X letters in place, so it needs a writable string, and pattern then
    // holds the real name. An empty dir_ marks failure.
    dir_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload reports trouble through ec instead of throwing, which would end the
    // program from inside a destructor.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
};

// Returns void so that ASSERT can be used; a failure leaves this function only, and the calling
// test goes on. Mode "wb" empties an existing file, which lets the loops below reuse one name.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A file that cannot be opened gives the same empty vector as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  // An int, since a byte of 0xFF stored in a signed char would compare equal to EOF and end the
  // reading early.
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
  std::fclose(f);
  return out;
}

// The PNG's pixels as 0xRRGGBB, rows top-down, read with libpng.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& rgb) {
  // libpng's simplified reader wants the struct zeroed and the version set before the first call.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be chosen before PNG_IMAGE_SIZE, which depends on it: three bytes a pixel make
  // 18 for a 2 x 3 picture. The stride of 0 below asks for rows without padding, so the loop can
  // walk the buffer in threes.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, px.data(), 0, nullptr)) return false;
  width = int(image.width);
  height = int(image.height);
  rgb.clear();
  for (size_t i = 0; i + 2 < px.size(); i += 3) rgb.push_back(uint32_t(px[i]) << 16 | px[i + 1] << 8 | px[i + 2]);
  return true;
}

// A 2 x 3 picture, rows top-down: A B / C D / E F.
constexpr uint32_t A = 0xFF0000, B = 0x00FF00, C = 0x0000FF, D = 0xFFFF00, E = 0x00FFFF, F = 0xFF00FF;

// The expected picture after one turn. At 90 degrees the left column A C E, read from the bottom
// up, becomes the top row E C A, and width and height change places.
struct RotationCase {
  int degrees;
  int width, height;
  std::vector<char> letters;  // rows top-down
};

// Clockwise turns of the 2 x 3 picture.
const RotationCase kRotations[] = {
    {0, 2, 3, {'A', 'B', 'C', 'D', 'E', 'F'}},
    {90, 3, 2, {'E', 'C', 'A', 'F', 'D', 'B'}},
    {180, 2, 3, {'F', 'E', 'D', 'C', 'B', 'A'}},
    {270, 3, 2, {'B', 'D', 'F', 'A', 'C', 'E'}},
};

// Each source picture is written once and converted at four rotations. The letters link the two
// sides: they pick the source colours and, in the order of the rotation case, the colours expected
// back.
TEST(ImagentConvert, BmpToPngAtEveryDepthOrderAndRotation) {
  TempDir dir;
  for (int bits : {1, 4, 8, 24}) {
    // A 1-bit picture has two colours: A and B alternate by letter.
    std::map<char, uint32_t> colour = {{'A', A}, {'B', B}, {'C', C}, {'D', D}, {'E', E}, {'F', F}};
    // The rows become black-white, black-white, white-black. Were E and F the other way round, all
    // three rows would match and a picture stored upside down would pass unnoticed.
    if (bits == 1) colour = {{'A', 0x000000}, {'B', 0xFFFFFF}, {'C', 0x000000}, {'D', 0xFFFFFF},
                             {'E', 0xFFFFFF}, {'F', 0x000000}};
    const std::vector<uint32_t> pixels = {colour['A'], colour['B'], colour['C'],
                                          colour['D'], colour['E'], colour['F']};
    for (bool topDown : {false, true}) {
      const std::string bmp = dir.Path("in.bmp");
      const std::vector<uint8_t> bytes = picfix::MakeBmp(bits, topDown, 2, 3, pixels);
      WriteBytes(bmp, bytes);
      for (const RotationCase& rc : kRotations) {
        SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown << ", " << rc.degrees);
        EXPECT_EQ(imagent::check(bytes.data(), bytes.size(), imagent::kFileBmp, imagent::kFilePng, rc.degrees), 0);
        const std::string png = dir.Path("out.png");
        ASSERT_EQ(imagent::convert(bmp.c_str(), imagent::kFileBmp, png.c_str(), imagent::kFilePng, rc.degrees, 0),
                  0);
        int w = 0, h = 0;
        std::vector<uint32_t> got;
        // ASSERT, because without a readable PNG the comparisons below would only repeat the same
        // failure.
        ASSERT_TRUE(ReadPng(png, w, h, got));
        EXPECT_EQ(w, rc.width);
        EXPECT_EQ(h, rc.height);
        std::vector<uint32_t> want;
        for (char l : rc.letters) want.push_back(colour[l]);
        EXPECT_EQ(got, want);
      }
    }
  }
}

// Stretches a BMP with a 40-byte info header to the longer forms. The added header bytes are
// zeros, so the picture must come out unchanged from the first 40 alone.
TEST(ImagentConvert, LaterHeadersAreReadByTheirFirst40Bytes) {
  TempDir dir;
  const std::vector<uint32_t> pixels = {A, B, C, D, E, F};
  for (uint32_t headerSize : {108u, 124u}) {
    SCOPED_TRACE(headerSize);
    std::vector<uint8_t> bmp = picfix::MakeBmp(24, false, 2, 3, pixels);
    const uint32_t extra = headerSize - 40;
    // 14 bytes of file header and 40 of info header end at 54. The zeros go in there, before the
    // pixels: 68 of them for a 108-byte header.
    bmp.insert(bmp.begin() + 54, extra, 0);
    // Stores a little-endian 32-bit value. It holds the vector by reference, so it writes to the
    // grown buffer.
    auto put = [&bmp](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp[at + i] = uint8_t(v >> (8 * i));
    };
    // The insertion outdated three fields: the file size at 2, the pixel offset at 10 and the
    // header size at 14. For 108 bytes the offset becomes 54 + 68 = 122; left at 54, the zeros
    // would be read as pixels.
    put(2, uint32_t(bmp.size()));
    put(10, 54 + extra);
    put(14, headerSize);
    const std::string in = dir.Path("v.bmp"), out = dir.Path("v.png");
    WriteBytes(in, bmp);
    ASSERT_EQ(imagent::convert(in.c_str(), imagent::kFileBmp, out.c_str(), imagent::kFilePng, 0, 0), 0);
    int w = 0, h = 0;
    std::vector<uint32_t> got;
    ASSERT_TRUE(ReadPng(out, w, h, got));
    EXPECT_EQ(got, pixels);
  }
}

// Decodes and answers the size and the colour of the middle pixel.
void JpegSizeAndMiddle(const std::vector<uint8_t>& bytes, uint32_t& w, uint32_t& h, uint32_t& rgb) {
  imagent::Raster r;
  ASSERT_TRUE(imagent::DecodeJpeg(bytes.data(), bytes.size(), r));
  w = r.width;
  h = r.height;
  // Three bytes a pixel without row padding: for 40 x 24 the index is (12 * 40 + 20) * 3 = 1500.
  // The raster must not be empty.
  const size_t i = (size_t(r.height / 2) * r.width + r.width / 2) * 3;
  rgb = uint32_t(r.pixels[i]) << 16 | r.pixels[i + 1] << 8 | r.pixels[i + 2];
}

// Compares red, green and blue one by one, so a large error in one channel cannot hide behind two
// good ones. Bits above the low 24 are ignored.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

TEST(ImagentConvert, JpegWithoutJfifComesBackAsJfifOfTheSameSize) {
  struct Case {
    const char* name;
    picfix::JpegKind kind;
    uint32_t color;     // as MakeJpeg takes it
    uint32_t expected;  // RGB after conversion
  };
  // CMYK inputs pack C, M, Y, K from the highest byte down. For 0x00FF0080 magenta is full and
  // black is 128, so red and blue keep 255 - 128 = 127 = 0x7F and green is 0.
  const Case cases[] = {
      {"exif only", picfix::JpegKind::ExifOnly, 0x3366CC, 0x3366CC},
      // Full cyan ink and no black: no red.
      {"adobe cmyk", picfix::JpegKind::AdobeCmyk, 0xFF000000, 0x00FFFF},
      // Half black over magenta.
      {"adobe cmyk with black", picfix::JpegKind::AdobeCmyk, 0x00FF0080, 0x7F007F},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> input = picfix::MakeJpeg(c.kind, 40, 24, c.color);
    // The input must lack the JFIF marker, or finding it in the output would prove nothing.
    ASSERT_FALSE(picfix::StartsWithJfif(input));
    const std::string in = dir.Path("in.jpeg"), out = dir.Path("out.jpg");
    WriteBytes(in, input);
    EXPECT_EQ(imagent::check(input.data(), input.size(), imagent::kFileJpeg, imagent::kFileJpeg, 0), 0);
    ASSERT_EQ(imagent::convert(in.c_str(), imagent::kFileJpeg, out.c_str(), imagent::kFileJpeg, 0, 0), 0);
    const std::vector<uint8_t> result = ReadBytes(out);
    EXPECT_TRUE(picfix::StartsWithJfif(result));
    uint32_t w = 0, h = 0, rgb = 0;
    JpegSizeAndMiddle(result, w, h, rgb);
    EXPECT_EQ(w, 40u);
    EXPECT_EQ(h, 24u);
    // JPEG is lossy and the picture is coded twice, so each channel may be off by up to 6.
    EXPECT_TRUE(Near(rgb, c.expected, 6)) << std::hex << rgb;
  }
}

// Most damaged files start from a sound picture and change one header field or cut the end, so
// that a refusal points to that change. Sources and targets are given as bare codes: 0 is BMP, 2
// is PNG and 4 is JPEG.
TEST(ImagentConvert, RefusesDamagedInputsAndUnknownPairs) {
  TempDir dir;
  const std::vector<uint32_t> pixels(6, A);
  const std::vector<uint8_t> good = picfix::MakeBmp(24, false, 2, 3, pixels);

  // A row of two 24-bit pixels is 6 bytes padded to 8. Dropping 5 therefore takes picture bytes,
  // not just padding.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
  std::vector<uint8_t> rle = picfix::MakeBmp(8, false, 2, 3, pixels);
  rle[30] = 1;  // BI_RLE8
  std::vector<uint8_t> huge = good;
  // Width sits at offset 18 and height at 22, both little-endian: A0 86 01 00 is 0x000186A0, or
  // 100000.
  for (int i = 0; i < 2; ++i) {  // 100000 x 100000
    huge[18 + 4 * i] = 0xA0;
    huge[19 + 4 * i] = 0x86;
    huge[20 + 4 * i] = 0x01;
    huge[21 + 4 * i] = 0x00;
  }
  std::vector<uint8_t> palettePastData = picfix::MakeBmp(8, false, 2, 3, pixels);
  // The field at 46 counts the palette entries; 8-bit pixels can address no more than 256.
  palettePastData[46] = 0x00;  // 65536 colours used
  palettePastData[47] = 0x00;
  palettePastData[48] = 0x01;
  std::vector<uint8_t> offsetPastEnd = good;
  // The pixel offset becomes 0x7FFFFFFF, the largest value that is still positive as a signed
  // 32-bit number.
  offsetPastEnd[10] = 0xFF;
  offsetPastEnd[11] = 0xFF;
  offsetPastEnd[12] = 0xFF;
  offsetPastEnd[13] = 0x7F;

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int from, to, rotation;
  };
  const std::vector<Case> cases = {
      {"truncated rows", truncated, 0, 2, 0},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 20), 0, 2, 0},
      {"run-length compressed", rle, 0, 2, 0},
      {"100000 x 100000 pixels", huge, 0, 2, 0},
      {"palette larger than its depth", palettePastData, 0, 2, 0},
      {"pixel offset past the end", offsetPastEnd, 0, 2, 0},
      {"a JPEG that is a BMP", good, 4, 4, 0},
      {"truncated JPEG", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xDB, 0x00}, 4, 4, 0},
      {"BMP to JPEG", good, 0, 4, 0},
      {"PNG to PNG", good, 2, 2, 0},
      {"unknown codes", good, 7, 9, 0},
      {"a rotation of 45 degrees", good, 0, 2, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = dir.Path("bad.in"), out = dir.Path("bad.out");
    WriteBytes(in, c.bytes);
    const int converted = imagent::convert(in.c_str(), c.from, out.c_str(), c.to, c.rotation, 0);
    // Must stand beside the equalities below, which would also hold if all three calls accepted
    // the input.
    EXPECT_NE(converted, 0);
    // The check without a destination answers as the conversion.
    EXPECT_EQ(imagent::check(c.bytes.data(), c.bytes.size(), c.from, c.to, c.rotation), converted);
    // Every damage here shows in the headers already.
    EXPECT_EQ(imagent::checkHeaders(c.bytes.data(), c.bytes.size(), c.from, c.to, c.rotation), converted);
  }
  // A missing file has no bytes to pass to the checks, so only the conversion is asked.
  EXPECT_NE(imagent::convert(dir.Path("missing.bmp").c_str(), 0, dir.Path("x.png").c_str(), 2, 0, 0), 0);
}

// A JPEG whose damage lies past its scan: only decoding it shows that.
TEST(ImagentConvert, HeaderCheckPassesDamagePastTheHeaders) {
  std::vector<uint8_t> jpeg = picfix::MakeJpeg(picfix::JpegKind::ExifOnly, 16, 8, 0x808080);
  EXPECT_EQ(imagent::checkHeaders(jpeg.data(), jpeg.size(), 4, 4, 0), 0);
  // The last two bytes of a JPEG are its end marker, so the new segment lands after the scan. Its
  // length of 2 covers just the length field itself, leaving a frame header without content.
  jpeg.insert(jpeg.end() - 2, {0xFF, 0xC0, 0x00, 0x02});  // a second frame header before the end
  EXPECT_NE(imagent::check(jpeg.data(), jpeg.size(), 4, 4, 0), 0);
  EXPECT_EQ(imagent::checkHeaders(jpeg.data(), jpeg.size(), 4, 4, 0), 0);
  // The rotation is judged apart from the data: the same bytes pass at 0 degrees and are
  // unsupported at 45.
  EXPECT_EQ(imagent::checkHeaders(jpeg.data(), jpeg.size(), 4, 4, 45), imagent::kConvertUnsupported);
  EXPECT_EQ(imagent::checkHeaders(nullptr, 0, 4, 4, 0), imagent::kConvertUnreadable);
}

// The refusal alone is not enough: the target's bytes are read back too, since a conversion could
// write through the link and still report an error.
TEST(ImagentConvert, DoesNotWriteThroughASymbolicLink) {
  TempDir dir;
  const std::string bmp = dir.Path("in.bmp"), target = dir.Path("target"), link = dir.Path("link.png");
  WriteBytes(bmp, picfix::MakeBmp(24, false, 2, 3, std::vector<uint32_t>(6, A)));
  WriteBytes(target, {'k', 'e', 'e', 'p'});
  // Without the link the conversion would meet an unused name, and the test would no longer be
  // about links.
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_NE(imagent::convert(bmp.c_str(), 0, link.c_str(), 2, 0, 0), 0);
  EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
}

}  // namespace
