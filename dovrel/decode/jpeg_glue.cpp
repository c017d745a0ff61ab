#include "decode/jpeg_glue.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bytes/memory_stream.h"
#include "decode/codec_buffer.h"
#include "dynload/libjpeg_entries.h"

// Every function here that calls libjpeg must stay free of objects with
// destructors: the error exit leaves them with longjmp.
namespace {

constexpr int kJpegVersion = 62;
constexpr int32_t kIoBlock = 4096;
constexpr int kMaxScans = 1000;

struct GlueErrorTD {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);  // the text itself is not kept
  longjmp(reinterpret_cast<GlueErrorTD*>(cinfo->err)->jump, 1);
}

void JpegSilent(j_common_ptr, int) {}

void JpegScanLimit(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
    JpegErrorExit(cinfo);
}

struct StreamSourceTD {
  jpeg_source_mgr pub;
  void* stream;
  JOCTET* buffer;
  int started;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<StreamSourceTD*>(cinfo->src)->started = 0; }

boolean FillInput(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<StreamSourceTD*>(cinfo->src);
  const int32_t got = MemFileRead(src->buffer, 1, kIoBlock, src->stream);
  if (got <= 0) {
    if (!src->started) JpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));  // no data at all
    // Data cut short end as if the image ended here.
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  src->started = 1;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = static_cast<size_t>(got);
  return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<StreamSourceTD*>(cinfo->src);
  if (count <= 0) return;
  while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    FillInput(cinfo);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void SetJpegMemorySource(const dynload::LibJpegEntries& jpeg, j_decompress_ptr cinfo, void* stream) {
  auto* src = static_cast<StreamSourceTD*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(StreamSourceTD)));
  src->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kIoBlock));
  src->stream = stream;
  src->started = 0;
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInput;
  src->pub.skip_input_data = SkipInput;
  src->pub.resync_to_restart = jpeg.jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  cinfo->src = &src->pub;
}

struct StreamDestTD {
  jpeg_destination_mgr pub;
  void* stream;
  JOCTET* buffer;
};

void InitDest(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestTD*>(cinfo->dest);
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kIoBlock;
}

boolean EmptyOutput(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestTD*>(cinfo->dest);
  if (MemFileWrite(dest->buffer, 1, kIoBlock, dest->stream) != kIoBlock)
    JpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
  dest->pub.next_output_byte = dest->buffer;
  dest->pub.free_in_buffer = kIoBlock;
  return TRUE;
}

void TermDest(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<StreamDestTD*>(cinfo->dest);
  const int32_t rest = kIoBlock - static_cast<int32_t>(dest->pub.free_in_buffer);
  if (rest > 0 && MemFileWrite(dest->buffer, 1, rest, dest->stream) != rest)
    JpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
  MemFileFlush(dest->stream);
  if (MemFileError(dest->stream)) JpegErrorExit(reinterpret_cast<j_common_ptr>(cinfo));
}

void SetJpegMemoryDestination(j_compress_ptr cinfo, void* stream) {
  auto* dest = static_cast<StreamDestTD*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(StreamDestTD)));
  dest->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kIoBlock));
  dest->stream = stream;
  dest->pub.init_destination = InitDest;
  dest->pub.empty_output_buffer = EmptyOutput;
  dest->pub.term_destination = TermDest;
  cinfo->dest = &dest->pub;
}

void CopyJpegRow(const JSAMPROW row, unsigned char* block, int64_t rowBytes, JDIMENSION rowIndex) {
  std::memcpy(block + rowBytes * rowIndex, row, static_cast<size_t>(rowBytes));
}

}  // namespace

int EstimateJpegQuality(int v) {
  const int s = (v * 100 - 50) / 16;
  if (s > 5000) return 1;
  if (s <= 0) return 100;
  if (s <= 100) return (200 - s) / 2;
  return 5000 / s;
}

int DecodeJpeg(void* stream, int* colourSpace, unsigned char** block, int* length, int* quality) {
  const dynload::LibJpegEntries* const jpeg = dynload::LibJpeg();
  if (jpeg == nullptr) return 1;
  jpeg_decompress_struct cinfo;
  GlueErrorTD err;
  jpeg_progress_mgr progress;
  unsigned char* volatile samples = nullptr;
  cinfo.err = jpeg->jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegSilent;
  if (setjmp(err.jump)) {
    jpeg->jpeg_destroy_decompress(&cinfo);
    std::free(samples);
    return 1;
  }
  jpeg->jpeg_CreateDecompress(&cinfo, kJpegVersion, sizeof(jpeg_decompress_struct));
  const int64_t limit = GetCodecOutputLimit();
  cinfo.mem->max_memory_to_use = static_cast<long>(limit);
  progress.progress_monitor = JpegScanLimit;
  cinfo.progress = &progress;
  SetJpegMemorySource(*jpeg, &cinfo, stream);
  jpeg->jpeg_read_header(&cinfo, TRUE);
  if (cinfo.quant_tbl_ptrs[0] != nullptr && quality != nullptr)
    *quality = EstimateJpegQuality(cinfo.quant_tbl_ptrs[0]->quantval[0]);
  // Progressive data allocate whole-image buffers when decoding starts.
  const int64_t headerSize = static_cast<int64_t>(cinfo.image_width) * cinfo.image_height * cinfo.num_components;
  if (headerSize <= 0 || headerSize > limit) longjmp(err.jump, 1);
  jpeg->jpeg_start_decompress(&cinfo);
  const int64_t rowBytes = static_cast<int64_t>(cinfo.output_width) * cinfo.output_components;
  const int64_t size = rowBytes * cinfo.output_height;
  if (size <= 0 || size > limit) longjmp(err.jump, 1);
  samples = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
  if (samples == nullptr) longjmp(err.jump, 1);
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              static_cast<JDIMENSION>(rowBytes), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION at = cinfo.output_scanline;
    if (jpeg->jpeg_read_scanlines(&cinfo, row, 1) != 1) break;
    CopyJpegRow(row[0], samples, rowBytes, at);
  }
  jpeg->jpeg_finish_decompress(&cinfo);
  if (colourSpace != nullptr) *colourSpace = static_cast<int>(cinfo.out_color_space);
  jpeg->jpeg_destroy_decompress(&cinfo);
  *block = samples;
  *length = static_cast<int>(size);
  return 0;
}

int DecodeJpegLayout(void* stream, int* colourSpace, unsigned char** block, int* length, int* quality) {
  const dynload::LibJpegEntries* const jpeg = dynload::LibJpeg();
  if (jpeg == nullptr) return 1;
  jpeg_decompress_struct cinfo;
  GlueErrorTD err;
  cinfo.err = jpeg->jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegSilent;
  if (setjmp(err.jump)) {
    jpeg->jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  jpeg->jpeg_CreateDecompress(&cinfo, kJpegVersion, sizeof(jpeg_decompress_struct));
  const int64_t limit = GetCodecOutputLimit();
  SetJpegMemorySource(*jpeg, &cinfo, stream);
  jpeg->jpeg_read_header(&cinfo, TRUE);
  if (cinfo.quant_tbl_ptrs[0] != nullptr && quality != nullptr)
    *quality = EstimateJpegQuality(cinfo.quant_tbl_ptrs[0]->quantval[0]);
  const int64_t headerSize = static_cast<int64_t>(cinfo.image_width) * cinfo.image_height * cinfo.num_components;
  if (headerSize <= 0 || headerSize > limit) longjmp(err.jump, 1);
  // What starting the decompression would settle, without starting it.
  jpeg->jpeg_calc_output_dimensions(&cinfo);
  const int64_t size = static_cast<int64_t>(cinfo.output_width) * cinfo.output_components * cinfo.output_height;
  if (size <= 0 || size > limit) longjmp(err.jump, 1);
  if (colourSpace != nullptr) *colourSpace = static_cast<int>(cinfo.out_color_space);
  jpeg->jpeg_destroy_decompress(&cinfo);
  auto* samples = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(size), 1));
  if (samples == nullptr) return 1;
  *block = samples;
  *length = static_cast<int>(size);
  return 0;
}

int EncodeJpeg(const unsigned char* samples, int width, int height, int components, int colourSpace, int quality,
               void* stream, int xDensity, int yDensity, int densityUnit, int ycbcrFlag, int progressiveFlag) {
  if (samples == nullptr || width <= 0 || height <= 0 || components < 1 || components > 4) return 1;
  if (static_cast<int64_t>(width) * height * components > GetCodecOutputLimit()) return 1;
  const dynload::LibJpegEntries* const jpeg = dynload::LibJpeg();
  if (jpeg == nullptr) return 1;
  jpeg_compress_struct cinfo;
  GlueErrorTD err;
  cinfo.err = jpeg->jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.emit_message = JpegSilent;
  if (setjmp(err.jump)) {
    jpeg->jpeg_destroy_compress(&cinfo);
    return 1;
  }
  jpeg->jpeg_CreateCompress(&cinfo, kJpegVersion, sizeof(jpeg_compress_struct));
  SetJpegMemoryDestination(&cinfo, stream);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = static_cast<J_COLOR_SPACE>(colourSpace);
  jpeg->jpeg_set_defaults(&cinfo);
  if (densityUnit > 0) {
    cinfo.density_unit = static_cast<UINT8>(densityUnit);
    cinfo.X_density = static_cast<UINT16>(xDensity);
    cinfo.Y_density = static_cast<UINT16>(yDensity);
  }
  cinfo.write_JFIF_header = TRUE;
  if (ycbcrFlag != 0 || colourSpace == JPEG_CS_RGB) jpeg->jpeg_set_colorspace(&cinfo, JCS_YCbCr);
  jpeg->jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressiveFlag != 0) jpeg->jpeg_simple_progression(&cinfo);
  jpeg->jpeg_start_compress(&cinfo, TRUE);
  const int64_t rowBytes = static_cast<int64_t>(width) * components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples + rowBytes * cinfo.next_scanline);
    jpeg->jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg->jpeg_finish_compress(&cinfo);
  jpeg->jpeg_destroy_compress(&cinfo);
  return 0;
}

int EncodeJpegBasic(const unsigned char* samples, int width, int height, int components, int colourSpace,
                    int quality, void* stream, int progressiveFlag) {
  return EncodeJpeg(samples, width, height, components, colourSpace, quality, stream, 0, 0, 0, 0, progressiveFlag);
}

int EncodeJpegWithDensity(const unsigned char* samples, int width, int height, int components, int colourSpace,
                          int quality, void* stream, int xDensity, int yDensity, int densityUnit,
                          int progressiveFlag) {
  return EncodeJpeg(samples, width, height, components, colourSpace, quality, stream, xDensity, yDensity,
                    densityUnit, 0, progressiveFlag);
}
