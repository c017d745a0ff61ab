/*
 * Writes a PNG through libpng, passing the bytes to the caller's callback as they are produced, so
 * no whole file is kept here. Setup runs in three stages: create the two libpng structures, arm
 * the jump point, then set header fields and optional chunks before any image data. libpng errors
 * and a refusing writer both end at that jump point, which destroys the structures and returns
 * false.
 */
#include "imagecodec/png_encoder.h"

#include <algorithm>
#include <csetjmp>

namespace imagecodec {
namespace {

struct WriteTargetTD {
  PngWriter writer;
  void* context;
};

// Called by libpng, so the library is open. Its errors end the encoding
// through the caller's setjmp; its messages are dropped.
void Fail(png_structp png, png_const_charp) { dynload::LibPng()->png_longjmp(png, 1); }

void DropWarning(png_structp, png_const_charp) {}

void Write(png_structp png, png_bytep data, png_size_t n) {
  const dynload::LibPngEntries& lib = *dynload::LibPng();
  auto* target = static_cast<WriteTargetTD*>(lib.png_get_io_ptr(png));
  // png_error does not return: it goes through Fail to the setjmp in EncodePng, so a refused write
  // stops the encoding at once.
  if (!target->writer(target->context, data, n)) lib.png_error(png, "write");
}

void Flush(png_structp) {}

}  // namespace

// Calls libpng: nothing here may own a destructor, errors jump back.
bool EncodePng(const PngEncodeRequestTD& r, PngWriter writer, void* context) {
  if (r.rows == nullptr || r.width == 0 || r.height == 0 || writer == nullptr) return false;
  const dynload::LibPngEntries* const lib = dynload::LibPng();
  if (lib == nullptr) return false;
  // Lives in this frame because libpng keeps only its address, and that must hold until the last
  // write.
  WriteTargetTD target{writer, context};
  png_structp png = lib->png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, DropWarning);
  if (png == nullptr) return false;
  png_infop info = lib->png_create_info_struct(png);
  if (info == nullptr) {
    lib->png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Both png and info have their values before setjmp and are not changed between it and a jump,
  // so they are still valid for the cleanup. Calls that may fail belong below this point.
  if (setjmp(*lib->png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
    lib->png_destroy_write_struct(&png, &info);
    return false;
  }
  lib->png_set_write_fn(png, &target, Write, Flush);
  // Negative levels keep libpng's default; others are brought into range, so 12 becomes 9.
  if (r.compressionLevel >= 0) lib->png_set_compression_level(png, std::clamp(r.compressionLevel, 0, 9));
  lib->png_set_IHDR(png, info, r.width, r.height, r.bitDepth, r.colourType, PNG_INTERLACE_NONE,
                    PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette goes in before the transparency, whose entries refer to it in palette images.
  if (r.palette != nullptr) lib->png_set_PLTE(png, info, r.palette, r.paletteCount);
  if (r.trans != nullptr) lib->png_set_tRNS(png, info, r.trans, r.transCount, nullptr);
  // Both axes must be non-zero, otherwise no pHYs chunk is written.
  if (r.resX != 0 && r.resY != 0) lib->png_set_pHYs(png, info, r.resX, r.resY, PNG_RESOLUTION_METER);
  if (r.srgb) lib->png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  // Writes the chunks set so far, so header settings must come before this line.
  lib->png_write_info(png, info);
  lib->png_write_image(png, const_cast<png_bytepp>(r.rows));
  lib->png_write_end(png, info);
  lib->png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace imagecodec
