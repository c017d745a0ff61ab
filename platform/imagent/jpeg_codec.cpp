#include "imagent/jpeg_codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "dynload/libjpeg_entries.h"

namespace imagent {
namespace {

// libjpeg's error manager with a way back to the caller.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

void Silent(j_common_ptr, int) {}
void SilentMessage(j_common_ptr) {}

void UseErrorManager(const dynload::LibJpegEntries& jpeg, JpegError& error) {
  jpeg.jpeg_std_error(&error.manager);
  error.manager.error_exit = JumpBack;
  error.manager.emit_message = Silent;
  error.manager.output_message = SilentMessage;
}

uint8_t Mul255(uint32_t a, uint32_t b) { return uint8_t((a * b + 127) / 255); }

// The decoding itself. Nothing with a destructor is made in this frame, so
// the jump back from libjpeg skips no clean-up; the caller destroys the
// decompressor.
// The header and the output layout the decoding asks for; the caller's
// setjmp catches libjpeg's errors.
bool ReadLayout(const dynload::LibJpegEntries& jpeg, jpeg_decompress_struct& info, const uint8_t* data, size_t size,
                bool& cmyk) {
  jpeg.jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg.jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (!PixelCountAllowed(info.image_width, info.image_height)) return false;
  cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  return true;
}

bool DecodeInto(const dynload::LibJpegEntries& jpeg, jpeg_decompress_struct& info, JpegError& error,
                const uint8_t* data, size_t size, Raster& out) {
  if (setjmp(error.back) != 0) return false;
  bool cmyk = false;
  if (!ReadLayout(jpeg, info, data, size, cmyk)) return false;
  jpeg.jpeg_start_decompress(&info);
  const uint32_t channels = uint32_t(info.output_components);
  if ((cmyk && channels != 4) || (!cmyk && channels != 3)) return false;
  out.width = info.output_width;
  out.height = info.output_height;
  out.channels = 3;
  out.pixels.assign(size_t(out.width) * out.height * 3, 0);
  // One scan line of the decoder's own size, from its pool (freed with it).
  JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                              info.output_width * channels, 1);
  const bool inverted = info.saw_Adobe_marker;
  while (info.output_scanline < info.output_height) {
    const size_t y = info.output_scanline;
    if (jpeg.jpeg_read_scanlines(&info, line, 1) != 1) return false;
    uint8_t* dst = &out.pixels[y * out.width * 3];
    const uint8_t* src = line[0];
    for (uint32_t x = 0; x < out.width; ++x, dst += 3, src += channels) {
      if (!cmyk) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        continue;
      }
      // Ink amounts as stored; Adobe files store them inverted.
      const uint32_t k = inverted ? src[3] : 255u - src[3];
      for (int i = 0; i < 3; ++i) dst[i] = Mul255(inverted ? src[i] : 255u - src[i], k);
    }
  }
  jpeg.jpeg_finish_decompress(&info);
  return true;
}

bool LayoutInto(const dynload::LibJpegEntries& jpeg, jpeg_decompress_struct& info, JpegError& error,
                const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  if (setjmp(error.back) != 0) return false;
  bool cmyk = false;
  if (!ReadLayout(jpeg, info, data, size, cmyk)) return false;
  jpeg.jpeg_calc_output_dimensions(&info);
  const uint32_t channels = uint32_t(info.output_components);
  if ((cmyk && channels != 4) || (!cmyk && channels != 3)) return false;
  width = info.output_width;
  height = info.output_height;
  return true;
}

bool EncodeInto(const dynload::LibJpegEntries& jpeg, jpeg_compress_struct& info, JpegError& error,
                const Raster& raster, int quality, unsigned char** buffer, unsigned long* length) {
  if (setjmp(error.back) != 0) return false;
  jpeg.jpeg_mem_dest(&info, buffer, length);
  info.image_width = raster.width;
  info.image_height = raster.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg.jpeg_set_defaults(&info);
  info.write_JFIF_header = TRUE;
  jpeg.jpeg_set_quality(&info, quality, TRUE);
  jpeg.jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&raster.pixels[size_t(info.next_scanline) * raster.width * 3]);
    if (jpeg.jpeg_write_scanlines(&info, &row, 1) != 1) return false;
  }
  jpeg.jpeg_finish_compress(&info);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Raster& out) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
  const dynload::LibJpegEntries* const library = dynload::LibJpeg();
  if (library == nullptr) return false;
  const dynload::LibJpegEntries& jpeg = *library;
  JpegError error;
  UseErrorManager(jpeg, error);
  jpeg_decompress_struct info;
  info.err = &error.manager;
  if (setjmp(error.back) != 0) return false;  // creation itself failed
  jpeg.jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  const bool ok = DecodeInto(jpeg, info, error, data, size, out);
  jpeg.jpeg_destroy_decompress(&info);
  if (!ok) out.pixels.clear();
  return ok;
}

bool ReadJpegLayout(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height) {
  if (data == nullptr || size == 0 || size > 0x7FFFFFFF) return false;
  const dynload::LibJpegEntries* const library = dynload::LibJpeg();
  if (library == nullptr) return false;
  const dynload::LibJpegEntries& jpeg = *library;
  JpegError error;
  UseErrorManager(jpeg, error);
  jpeg_decompress_struct info;
  info.err = &error.manager;
  if (setjmp(error.back) != 0) return false;
  jpeg.jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  const bool ok = LayoutInto(jpeg, info, error, data, size, width, height);
  jpeg.jpeg_destroy_decompress(&info);
  return ok;
}

bool EncodeJpeg(const Raster& raster, int quality, std::vector<uint8_t>& out) {
  if (raster.channels != 3 || !PixelCountAllowed(raster.width, raster.height)) return false;
  if (raster.pixels.size() != size_t(raster.width) * raster.height * 3) return false;
  const dynload::LibJpegEntries* const library = dynload::LibJpeg();
  if (library == nullptr) return false;
  const dynload::LibJpegEntries& jpeg = *library;
  JpegError error;
  UseErrorManager(jpeg, error);
  jpeg_compress_struct info;
  info.err = &error.manager;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  if (setjmp(error.back) != 0) return false;
  jpeg.jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  const bool ok = EncodeInto(jpeg, info, error, raster, quality, &buffer, &length);
  jpeg.jpeg_destroy_compress(&info);  // also ends the memory destination
  if (ok && buffer != nullptr) out.assign(buffer, buffer + length);
  std::free(buffer);
  return ok && !out.empty();
}

}  // namespace imagent
