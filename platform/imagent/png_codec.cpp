#include "imagent/png_codec.h"

#include <cstring>

#include "dynload/libpng_entries.h"

namespace imagent {
namespace {

// Frees what libpng holds for an image on every way out.
struct PngImageGuard {
  const dynload::LibPngEntries& png;
  png_image image;
  explicit PngImageGuard(const dynload::LibPngEntries& library) : png(library) {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
  }
  ~PngImageGuard() { png.png_image_free(&image); }
  PngImageGuard(const PngImageGuard&) = delete;
  PngImageGuard& operator=(const PngImageGuard&) = delete;
};

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Raster& out) {
  if (data == nullptr || size == 0) return false;
  const dynload::LibPngEntries* const png = dynload::LibPng();
  if (png == nullptr) return false;
  PngImageGuard guard(*png);
  if (!png->png_image_begin_read_from_memory(&guard.image, data, size)) return false;
  if (!PixelCountAllowed(guard.image.width, guard.image.height)) return false;
  guard.image.format = PNG_FORMAT_RGBA;
  out.width = guard.image.width;
  out.height = guard.image.height;
  out.channels = 4;
  out.pixels.assign(size_t(out.width) * out.height * 4, 0);
  if (!png->png_image_finish_read(&guard.image, nullptr, out.pixels.data(), 0, nullptr)) {
    out.pixels.clear();
    return false;
  }
  return true;
}

bool EncodePng(const Raster& raster, std::vector<uint8_t>& out) {
  if (raster.channels != 3 && raster.channels != 4) return false;
  if (!PixelCountAllowed(raster.width, raster.height)) return false;
  if (raster.pixels.size() != size_t(raster.width) * raster.height * raster.channels) return false;
  const dynload::LibPngEntries* const png = dynload::LibPng();
  if (png == nullptr) return false;
  PngImageGuard guard(*png);
  guard.image.width = raster.width;
  guard.image.height = raster.height;
  guard.image.format = raster.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t bytes = 0;
  if (!png->png_image_write_to_memory(&guard.image, nullptr, &bytes, 0, raster.pixels.data(), 0, nullptr)) return false;
  out.assign(bytes, 0);
  if (!png->png_image_write_to_memory(&guard.image, out.data(), &bytes, 0, raster.pixels.data(), 0, nullptr)) {
    out.clear();
    return false;
  }
  out.resize(bytes);
  return true;
}

}  // namespace imagent
