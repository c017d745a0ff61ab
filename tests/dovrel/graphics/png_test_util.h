/*
 * Decodes a PNG held in memory into one fixed pixel layout, so that tests can compare colours byte
 * by byte. ReadPngRgba lets libpng pull the file through ReadPngBytes, which moves a PngSource
 * forward, and any libpng error jumps back to one exit that returns a default PngImage. A refused
 * file thus gives parsed false, zero sizes and no pixels.
 */
#pragma once
// A PNG read back with libpng as top-down RGBA rows, whatever its own form
// (palette, grey, 16-bit and missing alpha expanded), with its pHYs.

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pngtest {

struct PngImage {
  bool parsed = false;
  int width = 0, height = 0;
  png_uint_32 resX = 0, resY = 0;
  std::vector<uint8_t> rgba;
};

struct PngSource {
  const std::vector<uint8_t>* file;
  size_t at = 0;
};

inline void ReadPngBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error does not return but jumps to the setjmp point, so the copy below is not reached when
  // the file is too short.
  if (source->at + n > source->file->size()) png_error(png, "short");
  std::memcpy(out, source->file->data() + source->at, n);
  source->at += n;
}

// parsed is false when libpng refused the file.
inline PngImage ReadPngRgba(const std::vector<uint8_t>& file) {
  PngImage out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngSource source{&file};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return PngImage();
  }
  png_set_read_fn(png, &source, ReadPngBytes);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Fills in an opaque alpha where the file has none, so each pixel takes the four bytes the row
  // stride counts on.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(png, info);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  int unit = 0;
  png_get_pHYs(png, info, &out.resX, &out.resY, &unit);
  out.rgba.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 0);
  std::vector<png_bytep> rows(static_cast<size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    rows[static_cast<size_t>(y)] = out.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(out.width) * 4;
  }
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  out.parsed = true;
  return out;
}

}  // namespace pngtest
