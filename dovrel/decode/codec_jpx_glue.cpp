/*
 * Moves image data between codec buffers and the JPEG 2000 coder. Decoding copies the input into a
 * memory stream, lets the decoder report a colour mode, and then converts the samples or, when
 * nobody reads them, hands over the block itself. Counting takes the same path with size-only
 * rules and keeps just the converted length. Encoding checks the dimensions against the input
 * before calling the encoder.
 */
#include <cstdlib>

#include "bytes/memory_stream.h"
#include "decode/codec_glue.h"
#include "decode/codec_jpx_convert.h"
#include "decode/jpx_glue.h"

namespace {

// Closes the stream on every return path. A copy would close the same stream twice.
struct JpxStreamGuard {
  void* stream = MemFileOpen();
  ~JpxStreamGuard() {
    if (stream != nullptr) MemFileClose(stream);
  }
};

bool IsTakenMode(int mode) {
  return mode == CODEC_MODE_GRAY || mode == CODEC_MODE_RGB || mode == CODEC_MODE_CMYK || mode == CODEC_MODE_YCBCR ||
         mode == CODEC_MODE_LAB || mode == CODEC_MODE_YCCK;
}

}  // namespace

int DecodeJpxData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  JpxStreamGuard guard;
  if (guard.stream == nullptr) return CODEC_ERR_MEMORY;
  if (input->length > 0 && MemFileWrite(input->data, 1, input->length, guard.stream) != input->length)
    return CODEC_ERR_MEMORY;
  Jp2SampleRulesTD rules;
  rules.components = spec->params.colors > 0 ? spec->params.colors : 0;
  rules.keepIndices = spec->params.jpxIndexed;
  rules.layoutOnly = spec->params.samplesUnwanted != 0 ? 1 : 0;
  unsigned char* block = nullptr;
  int length = 0;
  int mode = CODEC_MODE_RGB;
  int32_t w = 0, h = 0;
  if (DecodeJpeg2000WithRules(guard.stream, rules, &block, &length, &mode, &w, &h) != 0) return CODEC_ERR_JPX;
  // Must precede the conversion, which picks its arithmetic by this word. A mode outside the list
  // leaves the request's own mode in force.
  if (IsTakenMode(mode)) spec->colorMode = mode;
  if (rules.layoutOnly != 0 && block != nullptr && length > 0) {
    // Samples nobody reads: the block becomes the output at the converted
    // length, neither converted nor copied.
    ReleaseCodecBuffer(output);
    // Output takes ownership of the block, so it is not freed here. Capacity stays at the decoded
    // size while length may be smaller: 400 CMYK bytes become length 300 unless Colors is 4.
    output->data = block;
    output->capacity = length;
    output->position = output->length = ConvertedJpxLength(length, spec);
    return CODEC_OK;
  }
  const int rc = ConvertJpxSamples(output, block, length, spec);
  std::free(block);
  return rc;
}

int EncodeJpxData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  const FilterParamsTD& p = spec->params;
  if (p.colors < 1 || p.colors > 4 || p.columns <= 0 || p.rows <= 0) return CODEC_ERR_JPX;
  // The encoder call is not given the input length, so short input is refused here. At one byte a
  // sample, 100 by 50 pixels in 3 colours need 15,000 bytes; surplus is accepted.
  if (static_cast<int64_t>(p.columns) * p.rows * p.colors > input->length) return CODEC_ERR_JPX;
  const int mode = IsTakenMode(spec->colorMode) ? spec->colorMode : CODEC_MODE_RGB;
  unsigned char* block = nullptr;
  int length = 0;
  if (EncodeJpeg2000(p.columns, p.rows, p.colors * 8, 8, mode, input->data, 0, 0, &block, &length, 0, p.blackIs1,
                     p.jpxOption1, p.jpxOption2) != 0)
    return CODEC_ERR_JPX;
  // Output is emptied only after encoding succeeds, so a refusal leaves its earlier contents.
  RewindCodecBuffer(output, 1);
  const int rc = AppendToCodecBuffer(output, block, length);
  std::free(block);
  return rc;
}

int CountJpxOutput(CodecBufferTD* input, const FilterParamsTD* params, int64_t* length) {
  *length = 0;
  JpxStreamGuard guard;
  if (guard.stream == nullptr) return CODEC_ERR_MEMORY;
  if (input->length > 0 && MemFileWrite(input->data, 1, input->length, guard.stream) != input->length)
    return CODEC_ERR_MEMORY;
  // A local request takes the mode change, leaving the caller's parameters untouched.
  CodecSpecTD spec;
  spec.params = *params;
  Jp2SampleRulesTD rules;
  rules.components = params->colors > 0 ? params->colors : 0;
  rules.keepIndices = params->jpxIndexed;
  rules.layoutOnly = 1;
  rules.sizeOnly = 1;
  unsigned char* block = nullptr;
  int bytes = 0;
  int mode = CODEC_MODE_RGB;
  int32_t w = 0, h = 0;
  if (DecodeJpeg2000WithRules(guard.stream, rules, &block, &bytes, &mode, &w, &h) != 0) return CODEC_ERR_JPX;
  std::free(block);
  if (IsTakenMode(mode)) spec.colorMode = mode;
  *length = ConvertedJpxLength(bytes, &spec);
  return CODEC_OK;
}
