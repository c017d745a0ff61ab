/*
 * Reads BMP headers and joins image strips into a single BMP. BmpStripJoin::Add checks each strip
 * against its own bytes and the totals so far, then keeps a copy of its rows, so the caller's
 * buffer may go afterwards. Write stacks the copies in reverse order and passes them to
 * WriteBmpFile, which lays out header, palette and pixels. Write changes no state, so it can be
 * repeated or followed by more strips.
 */
#include "pictorin/strip_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvgs {

namespace {

// The casts come before the shifts because a byte promotes to int, where a shift by 24 could reach
// the sign bit.
uint32_t ReadLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void PutLE32(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

void PutLE16(uint16_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

// Checks only the length and the signature. Fields of 2^31 or more come out negative, so callers
// must test the ranges themselves, as Add does.
bool ReadBmpHeader(const uint8_t* bytes, size_t n, BmpHeaderInfoTD* out) {
  if (bytes == nullptr || n < static_cast<size_t>(kBmpHeaderBytes)) return false;
  if (bytes[0] != 'B' || bytes[1] != 'M') return false;
  out->dataOffset = static_cast<int32_t>(ReadLE32(bytes + 10));
  out->width = static_cast<int32_t>(ReadLE32(bytes + 18));
  out->height = static_cast<int32_t>(ReadLE32(bytes + 22));
  out->bitCount = static_cast<int32_t>(bytes[28] | (bytes[29] << 8));
  return true;
}

int64_t BmpRowBytes(int64_t width, int64_t bitCount) {
  if (width <= 0 || bitCount <= 0 || width > 0x7FFFFFFF || bitCount > 64) return -1;
  // Three pixels of 24 bits need 9 bytes and take (72 + 31) / 32 * 4 = 12.
  return ((width * bitCount + 31) / 32) * 4;
}

bool BmpStripJoin::Add(const uint8_t* bmp, size_t n) {
  BmpHeaderInfoTD h;
  if (!ReadBmpHeader(bmp, n, &h)) return false;
  if (h.width <= 0 || h.height <= 0) return false;
  if (h.bitCount != 1 && h.bitCount != 24) return false;
  const int32_t joinedDepth = h.bitCount;
  if (!strips_.empty() && (h.width != width_ || joinedDepth != bitCount_)) return false;

  const int64_t sourceRow = BmpRowBytes(h.width, h.bitCount);
  const int64_t outRow = BmpRowBytes(h.width, joinedDepth);
  if (sourceRow < 0 || outRow < 0) return false;
  const int64_t offset = h.dataOffset;
  // The upper bound also keeps n - offset from going negative in the division below.
  if (offset < kBmpHeaderBytes || offset > static_cast<int64_t>(n)) return false;
  // Every row of the strip must lie within its bytes.
  if (sourceRow > 0 && h.height > (static_cast<int64_t>(n) - offset) / sourceRow) return false;
  // Cannot overflow: the row check above keeps the product within n.
  const int64_t stripBytes = outRow * h.height;
  const int64_t header = kBmpHeaderBytes + (joinedDepth == 1 ? kBmpMonoPaletteBytes : 0);
  if (stripBytes > kMaxBmpFileBytes - header - pixelBytes_) return false;
  if (static_cast<int64_t>(height_) + h.height > 0x7FFFFFFF) return false;

  try {
    std::vector<uint8_t> rows(static_cast<size_t>(stripBytes), 0);
    // One copy serves the whole strip because source and joined depth are equal, and so are their
    // row sizes.
    std::memcpy(rows.data(), bmp + offset, static_cast<size_t>(stripBytes));
    if (strips_.empty()) {
      width_ = h.width;
      bitCount_ = joinedDepth;
      if (joinedDepth == 1) {
        // Black and white unless the first strip brings its two entries.
        static const uint8_t kMono[kBmpMonoPaletteBytes] = {0, 0, 0, 0, 255, 255, 255, 0};
        // Pixels starting at byte 62 or later leave room for two 4-byte entries after the 54-byte
        // header. As offset is at most n, reading them stays inside the strip.
        const bool own = offset >= kBmpHeaderBytes + kBmpMonoPaletteBytes;
        std::memcpy(palette_, own ? bmp + kBmpHeaderBytes : kMono, sizeof(palette_));
      }
    }
    strips_.push_back(std::move(rows));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Raised only once the strip is stored, so a failed push_back leaves the totals matching
  // strips_.
  height_ += h.height;
  pixelBytes_ += stripBytes;
  return true;
}

bool BmpStripJoin::Write(std::vector<uint8_t>* out) const {
  if (strips_.empty()) return false;
  try {
    std::vector<uint8_t> pixels;
    pixels.reserve(static_cast<size_t>(pixelBytes_));
    // Bottom-up: the lowest strip (the last added) first.
    for (auto it = strips_.rbegin(); it != strips_.rend(); ++it) pixels.insert(pixels.end(), it->begin(), it->end());
    return WriteBmpFile(width_, height_, bitCount_, bitCount_ == 1 ? palette_ : nullptr,
                        bitCount_ == 1 ? sizeof(palette_) : 0, pixels.data(), pixels.size(), out);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The sizes are taken on trust: pixelBytes must match width, height and depth. Neither palette nor
// pixels may point into *out, which is overwritten first.
bool WriteBmpFile(int32_t width, int32_t height, int32_t bitCount, const uint8_t* palette, size_t paletteBytes,
                  const uint8_t* pixels, size_t pixelBytes, std::vector<uint8_t>* out) {
  const size_t offset = static_cast<size_t>(kBmpHeaderBytes) + paletteBytes;
  try {
    // The zero fill also supplies the header fields not set below, among them compression 0
    // (uncompressed) and colour count 0 (the full palette for the depth).
    out->assign(offset + pixelBytes, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* h = out->data();
  h[0] = 'B';
  h[1] = 'M';
  PutLE32(static_cast<uint32_t>(offset + pixelBytes), h + 2);
  PutLE32(static_cast<uint32_t>(offset), h + 10);
  PutLE32(40, h + 14);
  PutLE32(static_cast<uint32_t>(width), h + 18);
  PutLE32(static_cast<uint32_t>(height), h + 22);
  PutLE16(1, h + 26);
  PutLE16(static_cast<uint16_t>(bitCount), h + 28);
  PutLE32(static_cast<uint32_t>(pixelBytes), h + 34);
  // The palette may be null when its size is 0, and memcpy must not be given a null pointer.
  if (paletteBytes > 0) std::memcpy(h + kBmpHeaderBytes, palette, paletteBytes);
  if (pixelBytes > 0) std::memcpy(h + offset, pixels, pixelBytes);
  return true;
}

}  // namespace qvgs
