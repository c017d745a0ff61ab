/*
 * Reads uncompressed BMP data in two steps: a parser checks the headers and records where palette
 * and rows lie, and a decoder follows that layout to produce top-down RGB. The decoder does no
 * bounds checks of its own on the file, so it relies on every check the parser makes. Loosening
 * one of them means revisiting the pixel loop. The layout is filled only once all checks have
 * passed.
 */
#include "imagent/bmp_file.h"

namespace imagent {
namespace {

uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
// Little-endian, built byte by byte so p needs no alignment: 36 00 00 00 in hex gives 54.
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

}  // namespace

bool ParseBmp(const uint8_t* data, size_t size, BmpLayout& out) {
  if (data == nullptr || size < kBmpFileHeaderBytes + kBmpInfoHeaderBytes) return false;
  if (data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t bitsOffset = U32(data + 10);
  const uint8_t* info = data + kBmpFileHeaderBytes;
  const uint32_t infoSize = U32(info);
  // The first check made size at least 54, so the subtraction cannot wrap.
  if (infoSize < kBmpInfoHeaderBytes || infoSize > size - kBmpFileHeaderBytes) return false;
  const int32_t width = I32(info + 4);
  const int32_t height = I32(info + 8);
  const uint32_t planes = U16(info + 12);
  const uint32_t bitCount = U16(info + 14);
  const uint32_t compression = U32(info + 16);
  const uint32_t colorsUsed = U32(info + 32);
  if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1) return false;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return false;
  if (compression != 0) return false;  // RLE and bit fields are not read
  // A negative height marks top-down rows. It is widened before negation, so -200 becomes 200
  // without 32-bit overflow.
  const uint64_t rows = height < 0 ? uint64_t(-int64_t{height}) : uint64_t(height);
  if (!PixelCountAllowed(uint64_t(width), rows)) return false;

  uint32_t paletteCount = 0;
  if (bitCount <= 8) {
    const uint32_t full = 1u << bitCount;
    // Zero colours used means a full table, 16 entries at 4 bits. A larger count than the depth
    // can index is refused.
    if (colorsUsed > full) return false;
    paletteCount = colorsUsed == 0 ? full : colorsUsed;
  }
  const uint64_t paletteOffset = kBmpFileHeaderBytes + uint64_t{infoSize};
  const uint64_t paletteEnd = paletteOffset + uint64_t{paletteCount} * 4;
  // The palette must end before the rows begin, and the rows must begin within the data; the
  // second test also keeps size - bitsOffset below from wrapping.
  if (paletteEnd > bitsOffset || bitsOffset > size) return false;
  // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, 16 bytes.
  const uint64_t stride = ((uint64_t(width) * bitCount + 31) / 32) * 4;
  if (stride * rows > size - bitsOffset) return false;  // truncated rows

  out.width = uint32_t(width);
  out.height = uint32_t(rows);
  out.topDown = height < 0;
  out.bitCount = bitCount;
  out.paletteOffset = size_t(paletteOffset);
  out.paletteCount = paletteCount;
  out.bitsOffset = bitsOffset;
  out.stride = size_t(stride);
  return true;
}

bool DecodeBmp(const uint8_t* data, size_t size, Raster& out) {
  BmpLayout bmp;
  if (!ParseBmp(data, size, bmp)) return false;
  out.width = bmp.width;
  out.height = bmp.height;
  out.channels = 3;
  out.pixels.assign(size_t(bmp.width) * bmp.height * 3, 0);
  const uint8_t* palette = data + bmp.paletteOffset;
  for (uint32_t y = 0; y < bmp.height; ++y) {
    // Bottom-up files store the last row first: with 3 rows, output row 0 comes from stored row 2.
    const uint32_t stored = bmp.topDown ? y : bmp.height - 1 - y;
    const uint8_t* row = data + bmp.bitsOffset + size_t(stored) * bmp.stride;
    uint8_t* dst = &out.pixels[size_t(y) * bmp.width * 3];
    for (uint32_t x = 0; x < bmp.width; ++x, dst += 3) {
      if (bmp.bitCount >= 24) {
        // Pixels are stored blue, green, red, so the channels are swapped; the fourth byte of a
        // 32-bit pixel is ignored.
        const uint8_t* px = row + size_t(x) * (bmp.bitCount / 8);
        dst[0] = px[2];
        dst[1] = px[1];
        dst[2] = px[0];
        continue;
      }
      const uint32_t perByte = 8 / bmp.bitCount;
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 reads byte 1 with shift 8 -
      // 4 * 2 = 0, the low half; x = 2 gets shift 4, the high half.
      const uint32_t shift = 8 - bmp.bitCount * (x % perByte + 1);
      const uint32_t index = (row[x / perByte] >> shift) & ((1u << bmp.bitCount) - 1);
      if (index < bmp.paletteCount) {  // an index past the palette stays black
        dst[0] = palette[index * 4 + 2];
        dst[1] = palette[index * 4 + 1];
        dst[2] = palette[index * 4];
      }
    }
  }
  return true;
}

}  // namespace imagent
