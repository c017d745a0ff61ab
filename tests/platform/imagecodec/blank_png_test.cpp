// The blank PNG: libpng reads it back at its layout, and its data inflate
// to exactly the zero rows that layout holds (zlib checks the stream's sum).

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dovrel/graphics/png_test_util.h"
#include "imagecodec/blank_png.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The writer's sink: context is the Bytes passed beside it, and each call adds at its end, so the
// file may arrive in pieces.
bool Append(void* context, const uint8_t* data, size_t n) {
  auto* out = static_cast<Bytes*>(context);
  out->insert(out->end(), data, data + n);
  return true;
}

// PNG integers are stored most significant byte first; the caller must keep at + 3 inside b.
uint32_t Big32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The IDAT chunks' bytes joined, each chunk's CRC checked.
Bytes CompressedData(const Bytes& file) {
  Bytes idat;
  // The walk starts past the 8-byte signature. Length, type and CRC take 12 bytes, the least a
  // chunk can occupy.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = Big32(file, at);
    // A length running past the end stops the walk, which keeps the reads below inside the file.
    if (at + 12 + length > file.size()) break;
    // The CRC covers the type and the data but not the length field, hence the start at + 4 and
    // the 4 extra bytes.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, file.data() + at + 4, length + 4));
    EXPECT_EQ(crc, Big32(file, at + 8 + length)) << std::string(file.begin() + at + 4, file.begin() + at + 8);
    if (std::string(file.begin() + at + 4, file.begin() + at + 8) == "IDAT")
      idat.insert(idat.end(), file.begin() + at + 8, file.begin() + at + 8 + length);
    at += 12 + length;
  }
  return idat;
}

TEST(BlankPngTest, ReadsBackAsZeroRowsOfItsLayout) {
  const png_color palette[2] = {{255, 0, 0}, {255, 255, 255}};
  const png_byte trans[2] = {255, 0};
  // rowBytes is a packed row without its filter byte: 13 pixels at 1 bit round up to 2 bytes, 9
  // grey pixels at 16 bits take 18.
  struct {
    uint32_t width, height;
    int depth, type, rowBytes;
  } cases[] = {
      {1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, 4},   {3, 2, 8, PNG_COLOR_TYPE_RGB_ALPHA, 12},
      {86, 3, 8, PNG_COLOR_TYPE_RGB, 258},      {1000, 7, 8, PNG_COLOR_TYPE_RGB_ALPHA, 4000},
      {13, 5, 1, PNG_COLOR_TYPE_PALETTE, 2},    {9, 4, 16, PNG_COLOR_TYPE_GRAY, 18},
      {2100, 33, 8, PNG_COLOR_TYPE_RGB_ALPHA, 8400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " depth " << c.depth << " type " << c.type);
    imagecodec::BlankPngRequestTD request;
    request.width = c.width;
    request.height = c.height;
    request.bitDepth = c.depth;
    request.colourType = c.type;
    if (c.type == PNG_COLOR_TYPE_PALETTE) {
      request.palette = palette;
      request.paletteCount = 2;
      request.trans = trans;
      request.transCount = 2;
    }
    // The two resolutions differ so that swapped axes would fail the checks.
    request.resX = 3780;
    request.resY = 2835;
    Bytes file;
    ASSERT_TRUE(imagecodec::WriteBlankPng(request, Append, &file));
    const pngtest::PngImage read = pngtest::ReadPngRgba(file);
    ASSERT_TRUE(read.parsed);
    EXPECT_EQ(read.width, static_cast<int>(c.width));
    EXPECT_EQ(read.height, static_cast<int>(c.height));
    EXPECT_EQ(read.resX, 3780u);
    EXPECT_EQ(read.resY, 2835u);
    const Bytes packed = CompressedData(file);
    // Each row is preceded by a filter byte: the 13 x 5 palette image inflates to 5 * (1 + 2) = 15
    // bytes.
    const size_t expected = static_cast<size_t>(c.height) * (1 + static_cast<size_t>(c.rowBytes));
    // The 16 spare bytes let a slightly overlong stream show up as a wrong length, and the nonzero
    // fill keeps unwritten bytes from passing as zeros.
    Bytes raw(expected + 16, 0xEE);
    uLongf length = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &length, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    ASSERT_EQ(length, expected);
    raw.resize(length);
    EXPECT_EQ(raw, Bytes(expected, 0));
  }
}

TEST(BlankPngTest, RefusesLayoutsPngHasNot) {
  const png_color palette[1] = {{0, 0, 0}};
  // Each case breaks one rule: zero width, zero height, depth 3, colour type 5, a palette type
  // without its palette, a palette at 16 bits, and a width past 2^31 - 1.
  struct {
    uint32_t width, height;
    int depth, type;
    const png_color* palette;
  } cases[] = {
      {0, 4, 8, PNG_COLOR_TYPE_RGB, nullptr},       {4, 0, 8, PNG_COLOR_TYPE_RGB, nullptr},
      {4, 4, 3, PNG_COLOR_TYPE_RGB, nullptr},       {4, 4, 8, 5, nullptr},
      {4, 4, 8, PNG_COLOR_TYPE_PALETTE, nullptr},   {4, 4, 16, PNG_COLOR_TYPE_PALETTE, palette},
      {0x80000000u, 1, 8, PNG_COLOR_TYPE_GRAY, nullptr},
  };
  for (const auto& c : cases) {
    imagecodec::BlankPngRequestTD request;
    request.width = c.width;
    request.height = c.height;
    request.bitDepth = c.depth;
    request.colourType = c.type;
    request.palette = c.palette;
    request.paletteCount = c.palette != nullptr ? 1 : 0;
    Bytes file;
    EXPECT_FALSE(imagecodec::WriteBlankPng(request, Append, &file)) << c.width << " x " << c.height;
  }
}

}  // namespace
