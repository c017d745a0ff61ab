#include "decode/codec_glue.h"

// The JPEG 2000 codec is not built yet: both directions answer "unsupported".
// Its decoded samples will go through ConvertJpxSamples (codec_jpx_convert.h).
int DecodeJpxData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  (void)input;
  (void)output;
  (void)spec;
  return CODEC_ERR_UNSUPPORTED;
}

int EncodeJpxData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  (void)input;
  (void)output;
  (void)spec;
  return CODEC_ERR_UNSUPPORTED;
}
