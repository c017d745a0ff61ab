/*
 * Passes JPEG data between codec buffers and the JPEG routines, which work on memory streams.
 * Decoding copies the input into a stream, receives a separately allocated block of samples and
 * appends that to the output. Encoding runs the other way: samples go in by pointer, and the
 * finished stream is appended to the output. Colour spaces are translated in both directions, and
 * a StreamGuard in each call closes the stream on return.
 */
#include <cstdlib>

#include "bytes/memory_stream.h"
#include "decode/codec_glue.h"
#include "decode/jpeg_glue.h"
#include "imagecodec/image_size.h"

namespace {

// Closes the memory stream of one codec call on every way out.
struct StreamGuard {
  // May be null when opening fails, so both users test it before anything else.
  void* stream = MemFileOpen();
  ~StreamGuard() {
    if (stream != nullptr) MemFileClose(stream);
  }
};

// A code without a case leaves the caller's current mode in place.
int32_t ModeOfJpegSpace(int code, int32_t current) {
  switch (code) {
    case JPEG_CS_GRAY: return CODEC_MODE_GRAY;
    case JPEG_CS_RGB: return CODEC_MODE_RGB;
    case JPEG_CS_YCBCR: return CODEC_MODE_YCBCR;
    case JPEG_CS_CMYK: return CODEC_MODE_CMYK;
    case JPEG_CS_YCCK: return CODEC_MODE_YCCK;
    default: return current;
  }
}

int JpegSpaceOfMode(int32_t mode) {
  switch (mode) {
    case CODEC_MODE_CMYK: return JPEG_CS_CMYK;
    case CODEC_MODE_YCCK: return JPEG_CS_YCCK;
    case CODEC_MODE_YCBCR: return JPEG_CS_YCBCR;
    case CODEC_MODE_GRAY: return JPEG_CS_GRAY;
    // Any other mode, CODEC_MODE_NONE included, is encoded as RGB.
    default: return JPEG_CS_RGB;
  }
}

}  // namespace

int DecodeDctData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  StreamGuard guard;
  if (guard.stream == nullptr) return CODEC_ERR_MEMORY;
  if (input->length > 0 && MemFileWrite(input->data, 1, input->length, guard.stream) != input->length)
    return CODEC_ERR_MEMORY;
  // Writing left the stream at its end; the decoder has to read from the start.
  MemFileSeek(guard.stream, 0, 0);
  int space = JPEG_CS_RGB;
  int quality = 50;
  unsigned char* block = nullptr;
  int length = 0;
  // Data libjpeg refuses are reported, not passed on as an empty image.
  const int decoded = spec->params.samplesUnwanted != 0 ? DecodeJpegLayout(guard.stream, &space, &block, &length, &quality)
                                                        : DecodeJpeg(guard.stream, &space, &block, &length, &quality);
  if (decoded != 0) return CODEC_ERR_DCT;
  spec->colorMode = ModeOfJpegSpace(space, spec->colorMode);
  // For JPEG data the blackIs1 field carries the quality; EncodeDctData reads it back from the
  // same field.
  spec->params.blackIs1 = quality;
  const int rc = AppendToCodecBuffer(output, block, length);
  // The append made its own copy, so the block is freed whether or not it succeeded.
  std::free(block);
  return rc;
}

int EncodeDctData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  StreamGuard guard;
  if (guard.stream == nullptr) return CODEC_ERR_DCT;
  const FilterParamsTD& p = spec->params;
  if (p.colors < 1 || p.colors > 4 || p.columns <= 0 || p.rows <= 0) return CODEC_ERR_DCT;
  imagecodec::ImageSizeTD need;
  // The encoders get a bare pointer and no byte count, so the input length has to be checked
  // against the image size beforehand.
  if (!imagecodec::CheckedImageSize(p.columns, p.rows, p.colors, 8, input->length, &need)) return CODEC_ERR_DCT;
  const int space = JpegSpaceOfMode(spec->colorMode);
  const int rc = p.dctOption != 0
                     ? EncodeJpeg(input->data, p.columns, p.rows, p.colors, space, p.blackIs1, guard.stream, 0, 0, 0,
                                  p.dctOption, 0)
                     : EncodeJpegBasic(input->data, p.columns, p.rows, p.colors, space, p.blackIs1, guard.stream, 0);
  if (rc != 0) return CODEC_ERR_DCT;
  // AppendMemStreamToCodecBuffer copies from the read position to the end, so without this seek
  // the JPEG bytes just written would be left out.
  MemFileSeek(guard.stream, 0, 0);
  // Emptied only now, so a refused or failed encoding leaves the output as it was.
  RewindCodecBuffer(output, 1);
  return AppendMemStreamToCodecBuffer(output, static_cast<CMemoryStream*>(guard.stream));
}
