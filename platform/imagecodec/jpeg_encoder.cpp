/*
 * Compresses interleaved samples into a JPEG held in memory, one scanline at a time. The work is
 * split because libjpeg failures leave by longjmp: the inner function holds only plain structures
 * and makes the libjpeg calls, while the outer one validates the request, finds the library
 * entries and copies the result into the caller's vector. A failure in any libjpeg call after the
 * jump point is set comes back as a plain false.
 */
#include "imagecodec/jpeg_encoder.h"

#include <cstdlib>
#include <new>

#include "imagecodec/jpeg_error.h"

namespace imagecodec {
namespace {

// Calls libjpeg: nothing here may own a destructor, the error exit jumps.
bool Compress(const dynload::LibJpegEntries& jpeg, const JpegEncodeRequestTD& r, unsigned char** buffer,
              unsigned long* length) {
  jpeg_compress_struct info;
  JpegErrorTD err;
  // The error manager goes in before jpeg_CreateCompress, because that call already checks version
  // and structure size and can fail.
  info.err = UseJpegError(jpeg, err);
  if (setjmp(err.back)) {
    jpeg.jpeg_destroy_compress(&info);
    return false;
  }
  jpeg.jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  jpeg.jpeg_mem_dest(&info, buffer, length);
  info.image_width = r.width;
  info.image_height = r.height;
  info.input_components = r.components;
  info.in_color_space = static_cast<J_COLOR_SPACE>(r.space);
  // The defaults depend on in_color_space, so it is set first; the call resets the other
  // parameters, so every setting of our own has to come after it.
  jpeg.jpeg_set_defaults(&info);
  if (r.densityUnit > 0) {
    info.density_unit = static_cast<UINT8>(r.densityUnit);
    info.X_density = static_cast<UINT16>(r.xDensity);
    info.Y_density = static_cast<UINT16>(r.yDensity);
  }
  // The defaults turn the JFIF header on only for greyscale and YCbCr files; this asks for it in
  // the rest too, CMYK included.
  info.write_JFIF_header = TRUE;
  if (r.ycbcr || r.space == JCS_RGB) jpeg.jpeg_set_colorspace(&info, JCS_YCbCr);
  jpeg.jpeg_set_quality(&info, r.quality, TRUE);
  // The scan script is built from the component count and stored colour space, so this follows
  // jpeg_set_colorspace.
  if (r.progressive) jpeg.jpeg_simple_progression(&info);
  jpeg.jpeg_start_compress(&info, TRUE);
  // Rows are packed: 5 pixels of 3 components take 15 bytes, so row 2 starts at byte 30. The
  // 64-bit type keeps the product and the offsets from wrapping at 32 bits.
  const int64_t rowBytes = static_cast<int64_t>(r.width) * r.components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(r.samples + rowBytes * info.next_scanline);
    // Any count but 1 means no progress, so it takes the same exit as libjpeg's own errors instead
    // of looping.
    if (jpeg.jpeg_write_scanlines(&info, &row, 1) != 1) FailJpeg(reinterpret_cast<j_common_ptr>(&info));
  }
  jpeg.jpeg_finish_compress(&info);
  jpeg.jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool EncodeJpeg(const JpegEncodeRequestTD& request, std::vector<uint8_t>* out) {
  out->clear();
  if (request.samples == nullptr || request.width == 0 || request.height == 0 || request.components < 1 ||
      request.components > 4)
    return false;
  const dynload::LibJpegEntries* const jpeg = dynload::LibJpeg();
  if (jpeg == nullptr) return false;
  unsigned char* buffer = nullptr;  // libjpeg's memory destination; freed here
  unsigned long length = 0;
  bool ok = Compress(*jpeg, request, &buffer, &length);
  if (ok && buffer != nullptr) {
    // The copy may throw for lack of memory; catching it here turns that into false like other
    // failures.
    try {
      out->assign(buffer, buffer + length);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  std::free(buffer);
  return ok && !out->empty();
}

}  // namespace imagecodec
