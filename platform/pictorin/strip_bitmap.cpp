#include "pictorin/strip_bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qvgs {

namespace {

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

// Palette entry `index` {blue, green, red} of a strip whose palette starts
// after the 54-byte header and ends at its data offset; black when absent.
void PaletteColor(const uint8_t* bmp, int64_t dataOffset, int64_t index, uint8_t bgr[3]) {
  const int64_t at = kBmpHeaderBytes + 4 * index;
  if (at + 3 > dataOffset) {
    bgr[0] = bgr[1] = bgr[2] = 0;
    return;
  }
  bgr[0] = bmp[at];
  bgr[1] = bmp[at + 1];
  bgr[2] = bmp[at + 2];
}

}  // namespace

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
  return ((width * bitCount + 31) / 32) * 4;
}

bool BmpStripJoin::Add(const uint8_t* bmp, size_t n) {
  BmpHeaderInfoTD h;
  if (!ReadBmpHeader(bmp, n, &h)) return false;
  if (h.width <= 0 || h.height <= 0) return false;
  if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 24) return false;
  const int32_t joinedDepth = h.bitCount == 1 ? 1 : 24;
  if (!strips_.empty() && (h.width != width_ || joinedDepth != bitCount_)) return false;

  const int64_t sourceRow = BmpRowBytes(h.width, h.bitCount);
  const int64_t outRow = BmpRowBytes(h.width, joinedDepth);
  if (sourceRow < 0 || outRow < 0) return false;
  const int64_t offset = h.dataOffset;
  if (offset < kBmpHeaderBytes || offset > static_cast<int64_t>(n)) return false;
  // Every row of the strip must lie within its bytes.
  if (sourceRow > 0 && h.height > (static_cast<int64_t>(n) - offset) / sourceRow) return false;
  const int64_t stripBytes = outRow * h.height;
  const int64_t header = kBmpHeaderBytes + (joinedDepth == 1 ? kBmpMonoPaletteBytes : 0);
  if (stripBytes > kMaxBmpFileBytes - header - pixelBytes_) return false;
  if (static_cast<int64_t>(height_) + h.height > 0x7FFFFFFF) return false;

  try {
    std::vector<uint8_t> rows(static_cast<size_t>(stripBytes), 0);
    const uint8_t* src = bmp + offset;
    if (h.bitCount == 1 || h.bitCount == 24) {
      std::memcpy(rows.data(), src, static_cast<size_t>(stripBytes));
    } else {
      // Palette pixels become the three bytes of their entry.
      const int64_t perByte = 8 / h.bitCount;
      const int mask = (1 << h.bitCount) - 1;
      for (int64_t r = 0; r < h.height; ++r) {
        const uint8_t* in = src + r * sourceRow;
        uint8_t* out = rows.data() + r * outRow;
        for (int64_t x = 0; x < h.width; ++x) {
          const uint8_t byte = in[x / perByte];
          const int shift = static_cast<int>((perByte - 1 - x % perByte) * h.bitCount);
          PaletteColor(bmp, offset, (byte >> shift) & mask, out + 3 * x);
        }
      }
    }
    if (strips_.empty()) {
      width_ = h.width;
      bitCount_ = joinedDepth;
      if (joinedDepth == 1) {
        // Black and white unless the first strip brings its two entries.
        static const uint8_t kMono[kBmpMonoPaletteBytes] = {0, 0, 0, 0, 255, 255, 255, 0};
        const bool own = offset >= kBmpHeaderBytes + kBmpMonoPaletteBytes;
        std::memcpy(palette_, own ? bmp + kBmpHeaderBytes : kMono, sizeof(palette_));
      }
    }
    strips_.push_back(std::move(rows));
  } catch (const std::bad_alloc&) {
    return false;
  }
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

bool WriteBmpFile(int32_t width, int32_t height, int32_t bitCount, const uint8_t* palette, size_t paletteBytes,
                  const uint8_t* pixels, size_t pixelBytes, std::vector<uint8_t>* out) {
  const size_t offset = static_cast<size_t>(kBmpHeaderBytes) + paletteBytes;
  try {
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
  if (paletteBytes > 0) std::memcpy(h + kBmpHeaderBytes, palette, paletteBytes);
  if (pixelBytes > 0) std::memcpy(h + offset, pixels, pixelBytes);
  return true;
}

int RasterRowsToBmp(const uint8_t* rows, size_t n, int32_t width, int32_t height, std::vector<uint8_t>* out) {
  if (width <= 0 || height <= 0) return RASTER_BMP_OK;
  const int64_t w = width;
  const int64_t h = height;
  const int64_t count = static_cast<int64_t>(n);
  int32_t bitCount = 0;
  int64_t sourceRow = 0;
  if (count == w * h * 3) {
    bitCount = 24;
    sourceRow = w * 3;
  } else if (count == w * h) {
    bitCount = 8;
    sourceRow = w;
  } else if (count == w * h / 8) {
    bitCount = 1;
    sourceRow = (w + 7) / 8;
  } else {
    return RASTER_BMP_NO_LAYOUT;
  }
  const int64_t outRow = BmpRowBytes(w, bitCount);
  const int64_t paletteBytes = bitCount == 8 ? 1024 : (bitCount == 1 ? kBmpMonoPaletteBytes : 0);
  if (outRow < 0 || outRow > (kMaxBmpFileBytes - kBmpHeaderBytes - paletteBytes) / h) return RASTER_BMP_NO_MEMORY;
  try {
    std::vector<uint8_t> pixels(static_cast<size_t>(outRow * h), 0);
    for (int64_t r = 0; r < h; ++r) {
      // A row is taken only when the data holds all of it.
      if ((r + 1) * sourceRow > count) break;
      const uint8_t* in = rows + r * sourceRow;
      uint8_t* dst = pixels.data() + (h - 1 - r) * outRow;
      if (bitCount == 24) {
        for (int64_t x = 0; x < w; ++x) {
          dst[3 * x] = in[3 * x + 2];
          dst[3 * x + 1] = in[3 * x + 1];
          dst[3 * x + 2] = in[3 * x];
        }
      } else {
        std::memcpy(dst, in, static_cast<size_t>(sourceRow));
      }
    }
    std::vector<uint8_t> palette(static_cast<size_t>(paletteBytes), 0);
    if (bitCount == 8) {
      for (int i = 0; i < 256; ++i) palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<uint8_t>(i);
    } else if (bitCount == 1) {
      palette[4] = palette[5] = palette[6] = 255;
    }
    if (!WriteBmpFile(width, height, bitCount, palette.data(), palette.size(), pixels.data(), pixels.size(), out))
      return RASTER_BMP_NO_MEMORY;
  } catch (const std::bad_alloc&) {
    return RASTER_BMP_NO_MEMORY;
  }
  return RASTER_BMP_OK;
}

}  // namespace qvgs
