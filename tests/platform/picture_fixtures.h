#pragma once
// Small picture files for the picture-layer tests: BMPs of every depth and
// row order written byte by byte, PNGs, and JPEGs with the headers the
// tests need (JFIF, Exif only, Adobe CMYK).

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagent/png_codec.h"

namespace picfix {

inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}

// 0xRRGGBB pixels, rows top-down, to a BMP of the given depth. For 1, 4
// and 8 bits the palette lists the distinct colours in order of appearance.
inline std::vector<uint8_t> MakeBmp(int bits, bool topDown, int width, int height,
                                    const std::vector<uint32_t>& rgb) {
  std::vector<uint32_t> palette;
  std::vector<uint32_t> index(rgb.size());
  if (bits <= 8) {
    for (size_t i = 0; i < rgb.size(); ++i) {
      size_t k = 0;
      while (k < palette.size() && palette[k] != rgb[i]) ++k;
      if (k == palette.size()) palette.push_back(rgb[i]);
      index[i] = uint32_t(k);
    }
    palette.resize(size_t(1) << bits, 0);
  }
  const uint32_t stride = uint32_t((width * bits + 31) / 32 * 4);
  const uint32_t offBits = 14 + 40 + uint32_t(palette.size()) * 4;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offBits + stride * uint32_t(height));
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(topDown ? -height : height));
  Put16(out, 1);
  Put16(out, uint32_t(bits));
  Put32(out, 0);
  Put32(out, stride * uint32_t(height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (uint32_t c : palette) Put32(out, c & 0xFFFFFF);  // {B, G, R, 0}
  for (int r = 0; r < height; ++r) {
    const int y = topDown ? r : height - 1 - r;
    std::vector<uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const size_t i = size_t(y) * width + x;
      if (bits >= 24) {
        row[x * (bits / 8)] = uint8_t(rgb[i]);
        row[x * (bits / 8) + 1] = uint8_t(rgb[i] >> 8);
        row[x * (bits / 8) + 2] = uint8_t(rgb[i] >> 16);
      } else {
        const int perByte = 8 / bits;
        row[x / perByte] |= uint8_t(index[i] << (8 - bits * (x % perByte + 1)));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// RGBA pixels, rows top-down, to a PNG.
inline std::vector<uint8_t> MakePng(int width, int height, const std::vector<uint8_t>& rgba) {
  imagent::Raster r;
  r.width = uint32_t(width);
  r.height = uint32_t(height);
  r.channels = 4;
  r.pixels = rgba;
  std::vector<uint8_t> out;
  if (!imagent::EncodePng(r, out)) out.clear();
  return out;
}

enum class JpegKind { Jfif, ExifOnly, AdobeCmyk };

// A JPEG of one colour (0xRRGGBB; for AdobeCmyk the four ink bytes
// c, m, y, k packed as 0xCCMMYYKK, stored inverted as Adobe files do).
inline std::vector<uint8_t> MakeJpeg(JpegKind kind, int width, int height, uint32_t color) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  jpeg_mem_dest(&info, &buffer, &length);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  const bool cmyk = kind == JpegKind::AdobeCmyk;
  info.input_components = cmyk ? 4 : 3;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  if (cmyk) {
    jpeg_set_colorspace(&info, JCS_CMYK);
    info.write_Adobe_marker = TRUE;
  }
  info.write_JFIF_header = kind == JpegKind::Jfif ? TRUE : FALSE;
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (kind == JpegKind::ExifOnly) {
    const unsigned char exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0};
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif, sizeof exif);
  }
  std::vector<uint8_t> row(size_t(width) * info.input_components);
  for (int x = 0; x < width; ++x) {
    if (cmyk) {
      for (int i = 0; i < 4; ++i) row[x * 4 + i] = uint8_t(255 - ((color >> (24 - 8 * i)) & 0xFF));
    } else {
      row[x * 3] = uint8_t(color >> 16);
      row[x * 3 + 1] = uint8_t(color >> 8);
      row[x * 3 + 2] = uint8_t(color);
    }
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + length);
  std::free(buffer);
  return out;
}

// Whether the bytes start with SOI and a JFIF APP0 segment.
inline bool StartsWithJfif(const std::vector<uint8_t>& b) {
  return b.size() > 11 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xE0 &&
         std::string(b.begin() + 6, b.begin() + 11) == std::string("JFIF\0", 5);
}

}  // namespace picfix
