/*
 * Converts PNG files to and from the packed Raster. DecodePng runs libpng's simplified read in two
 * stages, header first and pixels second, so the pixel cap is applied before the picture's buffer
 * is allocated. EncodePng checks the raster, then hands row pointers to the shared encoder, which
 * returns the file piecewise through AppendTo.
 */
#include "imagent/png_codec.h"

#include <cstring>
#include <new>

#include "dynload/libpng_entries.h"
#include "imagecodec/png_encoder.h"

namespace imagent {
namespace {

// Frees what libpng holds for an image on every way out.
struct PngImageGuard {
  const dynload::LibPngEntries& png;
  png_image image;
  // libpng expects a zeroed image with its version set before the first read call, and refuses one
  // whose version does not match.
  explicit PngImageGuard(const dynload::LibPngEntries& library) : png(library) {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImageGuard() { png.png_image_free(&image); }
  PngImageGuard(const PngImageGuard&) = delete;
  PngImageGuard& operator=(const PngImageGuard&) = delete;
};

// Sink for the encoder; context is the output vector. Running out of memory becomes false here, so
// that exception does not travel through the encoder.
bool AppendTo(void* context, const uint8_t* data, size_t n) {
  try {
    static_cast<std::vector<uint8_t>*>(context)->insert(static_cast<std::vector<uint8_t>*>(context)->end(), data,
                                                        data + n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Raster& out) {
  if (data == nullptr || size == 0) return false;
  const dynload::LibPngEntries* const png = dynload::LibPng();
  if (png == nullptr) return false;
  PngImageGuard guard(*png);
  if (!png->png_image_begin_read_from_memory(&guard.image, data, size)) return false;
  if (!PixelCountAllowed(guard.image.width, guard.image.height)) return false;
  // Set after the header is read, because that step stores the file's own format here; libpng then
  // converts whatever it finds to RGBA.
  guard.image.format = PNG_FORMAT_RGBA;
  out.width = guard.image.width;
  out.height = guard.image.height;
  out.channels = 4;
  out.pixels.assign(size_t(out.width) * out.height * 4, 0);
  // A row stride of 0 means tightly packed rows, which matches the size assigned above.
  if (!png->png_image_finish_read(&guard.image, nullptr, out.pixels.data(), 0, nullptr)) {
    out.pixels.clear();
    return false;
  }
  return true;
}

bool EncodePng(const Raster& raster, std::vector<uint8_t>& out) {
  if (raster.channels != 3 && raster.channels != 4) return false;
  if (!PixelCountAllowed(raster.width, raster.height)) return false;
  const size_t rowBytes = size_t(raster.width) * raster.channels;
  // The row pointers below are computed from width and channels alone, so a buffer of another size
  // would be overrun.
  if (raster.pixels.size() != rowBytes * raster.height) return false;
  std::vector<uint8_t*> rows;
  try {
    rows.resize(raster.height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t y = 0; y < raster.height; ++y) rows[y] = const_cast<uint8_t*>(raster.pixels.data()) + rowBytes * y;
  imagecodec::PngEncodeRequestTD request;
  request.width = raster.width;
  request.height = raster.height;
  request.colourType = raster.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  request.rows = rows.data();
  request.srgb = true;  // as libpng's simplified writer marks 8-bit pictures
  out.clear();
  if (imagecodec::EncodePng(request, AppendTo, &out)) return true;
  out.clear();
  return false;
}

}  // namespace imagent
