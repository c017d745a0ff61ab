#pragma once
// The JPEG decoder: a baseline or progressive JPEG read from a block of
// bytes or through a reader, as far as the caller asks (the header, the
// layout a decode would give, or the samples). Samples are rows top to
// bottom, components interleaved, one byte each, no padding. Damaged data
// comes back as a code, never as an abort.

#include <cstddef>
#include <cstdint>

namespace imagecodec {

enum class JpegReadTo { kHeader, kLayout, kSamples };

// The colour space of the samples handed back.
enum class JpegOutputSpace {
  kLibraryDefault,  // libjpeg's own choice for the file's colour space
  kInkAsCmyk,       // CMYK and YCCK files as CMYK, others as libjpeg chooses
  kRgbOrCmyk,       // CMYK and YCCK files as CMYK, all others as RGB
};

enum JpegDecodeCode : int {
  kJpegDecoded = 0,
  kJpegBadData = 1,   // libjpeg refused the data, or it is missing
  kJpegTooLarge = 2,  // above the caller's size limit or pixel cap
  kJpegNoMemory = 3,
};

// Reads up to n bytes into buffer; the count read, 0 or less at the end.
using JpegReader = int32_t (*)(void* context, uint8_t* buffer, int32_t n);

struct JpegDecodeRequestTD {
  // The data: a whole block, or (when reader is set) what the reader gives.
  // A reader's data cut short ends as if the picture ended there; a reader
  // with no data at all fails.
  const uint8_t* data = nullptr;
  size_t size = 0;
  JpegReader reader = nullptr;
  void* readerContext = nullptr;
  JpegReadTo readTo = JpegReadTo::kSamples;
  JpegOutputSpace output = JpegOutputSpace::kLibraryDefault;
  // Non-zero: the most bytes of samples, checked on the header's picture
  // before decoding starts and on the output; also libjpeg's memory cap.
  int64_t sampleLimit = 0;
  // Non-zero: the most pixels of a picture (width and height non-zero).
  uint64_t pixelCap = 0;
  // Non-zero: the most scans of a progressive JPEG decoded.
  int maxScans = 0;
};

struct JpegDecodedTD {
  // From the header.
  uint32_t imageWidth = 0;
  uint32_t imageHeight = 0;
  int32_t imageComponents = 0;
  int32_t fileSpace = 0;  // libjpeg's J_COLOR_SPACE of the file
  bool adobe = false;     // an Adobe marker: CMYK samples are inverted
  bool hasFirstQuant = false;
  int32_t firstQuant = 0;  // the first value of quantisation table 0
  // The output (layout and samples).
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t components = 0;
  int32_t space = 0;  // libjpeg's J_COLOR_SPACE of the samples
  // The samples (calloc, the caller frees); blank for a layout read.
  uint8_t* samples = nullptr;
  int64_t size = 0;
  bool decodeStarted = false;  // the samples were being decoded
};

// kJpegDecoded fills *out; any other code leaves nothing to free.
[[nodiscard]] int DecodeJpeg(const JpegDecodeRequestTD& request, JpegDecodedTD* out);

}  // namespace imagecodec
