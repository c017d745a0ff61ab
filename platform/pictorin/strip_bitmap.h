#pragma once
// BMP files for image strips: reading a BMP header and joining strips
// stacked top to bottom into one bottom-up BMP. Every size is taken from the bytes given and checked against
// them; a strip that does not fit is refused, never read past.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvgs {

constexpr int32_t kBmpHeaderBytes = 54;        // file header and BITMAPINFOHEADER
constexpr int32_t kBmpMonoPaletteBytes = 8;    // two entries of a 1-bit picture
// Largest joined or converted file; its length must fit a signed 32-bit count.
constexpr int64_t kMaxBmpFileBytes = 0x7FFFFFFF - 64;

struct BmpHeaderInfoTD {
  int32_t width = 0;       // biWidth
  int32_t height = 0;      // biHeight (positive: rows bottom-up)
  int32_t bitCount = 0;    // biBitCount
  int32_t dataOffset = 0;  // bfOffBits
};

// The header of a BMP file: false when fewer than 54 bytes or no "BM".
bool ReadBmpHeader(const uint8_t* bytes, size_t n, BmpHeaderInfoTD* out);

// Bytes of one row of `width` pixels at `bitCount`, padded to 4; -1 when
// the width or depth is not positive or the size does not fit.
int64_t BmpRowBytes(int64_t width, int64_t bitCount);

// Joins strips given top strip first, 1-bit (the first strip's palette is
// kept) or 24-bit; palette strips are widened to 24 bits before they come.
// The first strip fixes width and depth.
class BmpStripJoin {
 public:
  // false, taking nothing, when the strip is no usable BMP (too short, not
  // bottom-up, another depth), its width or resulting depth differs from the
  // strips before, its rows run past its bytes, the joined file would exceed
  // kMaxBmpFileBytes, or memory runs out.
  bool Add(const uint8_t* bmp, size_t n);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t bitCount() const { return bitCount_; }
  size_t strips() const { return strips_.size(); }

  // The joined file: header, for 1 bit per pixel the palette, then the rows
  // of all strips bottom-up. false when nothing was added or memory runs out.
  bool Write(std::vector<uint8_t>* out) const;

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t bitCount_ = 0;
  int64_t pixelBytes_ = 0;
  uint8_t palette_[kBmpMonoPaletteBytes] = {};
  std::vector<std::vector<uint8_t>> strips_;  // each strip's padded rows, bottom-up
};

// Writes a complete BMP file (header, palette, pixel rows already bottom-up
// and padded) into *out. false when memory runs out.
bool WriteBmpFile(int32_t width, int32_t height, int32_t bitCount, const uint8_t* palette, size_t paletteBytes,
                  const uint8_t* pixels, size_t pixelBytes, std::vector<uint8_t>* out);

}  // namespace qvgs
