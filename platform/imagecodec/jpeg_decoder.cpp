/*
 * Turns a JPEG, held in memory or pulled block by block through a caller's reader, into one buffer
 * of packed samples. DecodeJpeg runs libjpeg through its dynamically loaded entries in a fixed
 * order: error exit, decompressor, source, header, limits, output colour space, then decoding. The
 * request may stop it after the header, or after the output layout is worked out. A failure inside
 * libjpeg or in a check made here ends at one setjmp point, which cleans up and returns the
 * current code.
 */
#include "imagecodec/jpeg_decoder.h"

#include <cstdlib>

#include "imagecodec/jpeg_error.h"

// Every function here that calls libjpeg owns nothing with a destructor: the
// error exit leaves them with longjmp.
namespace imagecodec {
namespace {

constexpr int32_t kReadBlock = 4096;

// The error record must stay the first member: LimitScans casts info->err back to this struct to
// reach maxScans.
struct ErrorWithScansTD {
  JpegErrorTD error;
  int maxScans;
};

// Runs as libjpeg's progress monitor, so a file with very many scans is stopped while they are
// being read. With maxScans 100, reaching scan 101 fails the decode.
void LimitScans(j_common_ptr info) {
  const int maxScans = reinterpret_cast<ErrorWithScansTD*>(info->err)->maxScans;
  if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > maxScans)
    FailJpeg(info);
}

struct ReaderSourceTD {
  jpeg_source_mgr pub;
  JpegReader reader;
  void* context;
  JOCTET* buffer;
  int started;
};

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr info) { reinterpret_cast<ReaderSourceTD*>(info->src)->started = 0; }

// An end of data and a reader error look alike here. After some data, either one supplies a
// made-up end-of-image marker, so libjpeg finishes a cut-off file instead of asking for input
// forever.
boolean FillInput(j_decompress_ptr info) {
  auto* src = reinterpret_cast<ReaderSourceTD*>(info->src);
  const int32_t got = src->reader(src->context, src->buffer, kReadBlock);
  if (got <= 0) {
    if (!src->started) FailJpeg(reinterpret_cast<j_common_ptr>(info));  // no data at all
    src->pub.next_input_byte = kEndOfImage;
    src->pub.bytes_in_buffer = 2;
    return TRUE;
  }
  src->started = 1;
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = static_cast<size_t>(got);
  return TRUE;
}

// Skips across as many refills as needed. With 1000 bytes buffered and full reads of 4096, a skip
// of 10000 leaves 9000, 4904, then 808 to go, and ends with 3288 bytes buffered. Past the end,
// each refill still gives two bytes, so the loop ends.
void SkipInput(j_decompress_ptr info, long count) {
  auto* src = reinterpret_cast<ReaderSourceTD*>(info->src);
  if (count <= 0) return;
  while (count > static_cast<long>(src->pub.bytes_in_buffer)) {
    count -= static_cast<long>(src->pub.bytes_in_buffer);
    FillInput(info);
  }
  src->pub.next_input_byte += count;
  src->pub.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void UseReader(const dynload::LibJpegEntries& jpeg, j_decompress_ptr info, JpegReader reader, void* context) {
  // Both allocations come from libjpeg's permanent pool, so jpeg_destroy_decompress releases them,
  // on the error path too.
  auto* src = static_cast<ReaderSourceTD*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(ReaderSourceTD)));
  src->buffer = static_cast<JOCTET*>(
      (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kReadBlock));
  src->reader = reader;
  src->context = context;
  src->started = 0;
  src->pub.init_source = InitSource;
  src->pub.fill_input_buffer = FillInput;
  src->pub.skip_input_data = SkipInput;
  src->pub.resync_to_restart = jpeg.jpeg_resync_to_restart;
  src->pub.term_source = TermSource;
  src->pub.bytes_in_buffer = 0;
  src->pub.next_input_byte = nullptr;
  info->src = &src->pub;
}

bool IsInk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

}  // namespace

int DecodeJpeg(const JpegDecodeRequestTD& request, JpegDecodedTD* out) {
  *out = JpegDecodedTD();
  if (request.reader == nullptr && (request.data == nullptr || request.size == 0 || request.size > 0x7FFFFFFF))
    return kJpegBadData;
  const dynload::LibJpegEntries* const jpeg = dynload::LibJpeg();
  if (jpeg == nullptr) return kJpegBadData;
  jpeg_decompress_struct info;
  ErrorWithScansTD err;
  jpeg_progress_mgr progress;
  // Both are changed after setjmp and read after longjmp; without volatile their values there
  // would be indeterminate.
  uint8_t* volatile samples = nullptr;
  volatile int code = kJpegBadData;
  err.maxScans = request.maxScans;
  info.err = UseJpegError(*jpeg, err.error);
  if (setjmp(err.error.back)) {
    jpeg->jpeg_destroy_decompress(&info);
    std::free(samples);
    out->samples = nullptr;
    return code;
  }
  // Creation clears the struct apart from its error pointer, so the memory limit, progress monitor
  // and source can only be set after it.
  jpeg->jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  const int64_t limit = request.sampleLimit;
  if (limit > 0) info.mem->max_memory_to_use = static_cast<long>(limit);
  if (request.maxScans > 0 && request.readTo == JpegReadTo::kSamples) {
    progress.progress_monitor = LimitScans;
    info.progress = &progress;
  }
  if (request.reader != nullptr)
    UseReader(*jpeg, &info, request.reader, request.readerContext);
  else
    jpeg->jpeg_mem_src(&info, request.data, static_cast<unsigned long>(request.size));
  if (jpeg->jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) FailJpeg(reinterpret_cast<j_common_ptr>(&info));
  out->imageWidth = info.image_width;
  out->imageHeight = info.image_height;
  out->imageComponents = info.num_components;
  out->fileSpace = info.jpeg_color_space;
  out->adobe = info.saw_Adobe_marker != 0;
  if (info.quant_tbl_ptrs[0] != nullptr) {
    out->hasFirstQuant = true;
    out->firstQuant = info.quant_tbl_ptrs[0]->quantval[0];
  }
  if (request.readTo == JpegReadTo::kHeader) {
    jpeg->jpeg_destroy_decompress(&info);
    return kJpegDecoded;
  }
  if (request.pixelCap > 0) {
    const uint64_t w = info.image_width, h = info.image_height;
    if (w == 0 || h == 0 || w > request.pixelCap || h > request.pixelCap || w * h > request.pixelCap) {
      code = kJpegTooLarge;
      FailJpeg(reinterpret_cast<j_common_ptr>(&info));
    }
  }
  // A progressive JPEG's whole-image buffers are allocated when decoding
  // starts: the picture's size is checked before that.
  const int64_t whole = static_cast<int64_t>(info.image_width) * info.image_height * info.num_components;
  if (limit > 0 && (whole <= 0 || whole > limit)) {
    code = kJpegTooLarge;
    FailJpeg(reinterpret_cast<j_common_ptr>(&info));
  }
  // libjpeg turns YCCK into CMYK but not into RGB, so ink files stay CMYK. The choice must precede
  // the next step, which derives output_components from it.
  if (request.output != JpegOutputSpace::kLibraryDefault && IsInk(info.jpeg_color_space))
    info.out_color_space = JCS_CMYK;
  else if (request.output == JpegOutputSpace::kRgbOrCmyk)
    info.out_color_space = JCS_RGB;
  if (request.readTo == JpegReadTo::kLayout) {
    jpeg->jpeg_calc_output_dimensions(&info);
  } else {
    out->decodeStarted = true;
    jpeg->jpeg_start_decompress(&info);
  }
  const int64_t rowBytes = static_cast<int64_t>(info.output_width) * info.output_components;
  const int64_t size = rowBytes * info.output_height;
  // Checked again because the output may have more components than the file. Under a limit of
  // 200,000, a 400 x 400 grey image passes above with 160,000 but needs 480,000 as RGB.
  if (size <= 0 || (limit > 0 && size > limit)) {
    code = kJpegTooLarge;
    FailJpeg(reinterpret_cast<j_common_ptr>(&info));
  }
  // Zeroed, because a kLayout request returns this buffer without decoding into it. On success it
  // passes to the caller.
  samples = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
  if (samples == nullptr) {
    code = kJpegNoMemory;
    FailJpeg(reinterpret_cast<j_common_ptr>(&info));
  }
  if (request.readTo == JpegReadTo::kSamples) {
    while (info.output_scanline < info.output_height) {
      JSAMPROW row = samples + rowBytes * info.output_scanline;
      // If rows stop coming early, jpeg_finish_decompress raises an error and the partial buffer
      // is freed.
      if (jpeg->jpeg_read_scanlines(&info, &row, 1) != 1) break;
    }
    jpeg->jpeg_finish_decompress(&info);
  }
  out->width = info.output_width;
  out->height = info.output_height;
  out->components = info.output_components;
  out->space = info.out_color_space;
  out->samples = samples;
  out->size = size;
  jpeg->jpeg_destroy_decompress(&info);
  return kJpegDecoded;
}

}  // namespace imagecodec
