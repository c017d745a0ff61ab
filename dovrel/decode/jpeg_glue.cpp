/*
 * Adapts the imagecodec JPEG decoder and encoder to memory streams and plain return codes. Both
 * decode entry points go through one helper that differs by how far it reads: whole samples or the
 * layout alone. Encoding checks its arguments, builds the file in memory, then writes it to the
 * stream in one piece. The codec output limit bounds both directions.
 */
#include "decode/jpeg_glue.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "bytes/memory_stream.h"
#include "decode/codec_buffer.h"
#include "decode/decode_bounds.h"
#include "imagecodec/jpeg_decoder.h"
#include "imagecodec/jpeg_encoder.h"

namespace {

int32_t ReadStream(void* stream, uint8_t* buffer, int32_t n) { return MemFileRead(buffer, 1, n, stream); }

// The decoder's answers in this file's terms: 0, or 1 with nothing allocated.
int Decode(void* stream, imagecodec::JpegReadTo readTo, int* colourSpace, unsigned char** block, int* length,
           int* quality) {
  imagecodec::JpegDecodeRequestTD request;
  request.reader = ReadStream;
  request.readerContext = stream;
  request.readTo = readTo;
  request.sampleLimit = GetCodecOutputLimit();
  request.maxScans = kMaxScans;
  imagecodec::JpegDecodedTD decoded;
  const int rc = imagecodec::DecodeJpeg(request, &decoded);
  // Set before the result is checked, so a decode that fails after its first quantisation table
  // was seen still reports a quality.
  if (decoded.hasFirstQuant && quality != nullptr) *quality = EstimateJpegQuality(decoded.firstQuant);
  if (rc != imagecodec::kJpegDecoded) return 1;
  if (colourSpace != nullptr) *colourSpace = decoded.space;
  *block = decoded.samples;
  *length = static_cast<int>(decoded.size);
  return 0;
}

}  // namespace

int EstimateJpegQuality(int v) {
  // Undoes libjpeg's scaling of a base table entry of 16 to get the scale in percent, then inverts
  // its two quality formulas. For v = 40, s is 3950 / 16 = 246 and the answer 5000 / 246 = 20; for
  // v = 1, s is 3 and the answer 98.
  const int s = (v * 100 - 50) / 16;
  if (s > 5000) return 1;
  if (s <= 0) return 100;
  if (s <= 100) return (200 - s) / 2;
  return 5000 / s;
}

int DecodeJpeg(void* stream, int* colourSpace, unsigned char** block, int* length, int* quality) {
  return Decode(stream, imagecodec::JpegReadTo::kSamples, colourSpace, block, length, quality);
}

int DecodeJpegLayout(void* stream, int* colourSpace, unsigned char** block, int* length, int* quality) {
  return Decode(stream, imagecodec::JpegReadTo::kLayout, colourSpace, block, length, quality);
}

int EncodeJpeg(const unsigned char* samples, int width, int height, int components, int colourSpace, int quality,
               void* stream, int xDensity, int yDensity, int densityUnit, int ycbcrFlag, int progressiveFlag) {
  if (samples == nullptr || width <= 0 || height <= 0 || components < 1 || components > 4) return 1;
  if (static_cast<int64_t>(width) * height * components > GetCodecOutputLimit()) return 1;
  imagecodec::JpegEncodeRequestTD request;
  request.samples = samples;
  request.width = static_cast<uint32_t>(width);
  request.height = static_cast<uint32_t>(height);
  request.components = components;
  request.space = colourSpace;
  request.quality = quality;
  request.densityUnit = densityUnit;
  request.xDensity = xDensity;
  request.yDensity = yDensity;
  request.ycbcr = ycbcrFlag != 0;
  request.progressive = progressiveFlag != 0;
  std::vector<uint8_t> file;
  // The stream's write takes a 32-bit count, so a larger file fails before a byte is written.
  if (!imagecodec::EncodeJpeg(request, &file) || file.size() > static_cast<size_t>(INT32_MAX)) return 1;
  const auto size = static_cast<int32_t>(file.size());
  if (MemFileWrite(file.data(), 1, size, stream) != size) return 1;
  MemFileFlush(stream);
  // An error that shows up at the flush also counts as failure.
  return MemFileError(stream) ? 1 : 0;
}

int EncodeJpegBasic(const unsigned char* samples, int width, int height, int components, int colourSpace,
                    int quality, void* stream, int progressiveFlag) {
  return EncodeJpeg(samples, width, height, components, colourSpace, quality, stream, 0, 0, 0, 0, progressiveFlag);
}
