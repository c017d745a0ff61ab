#include "decode/codec_glue.h"

// The JPEG codec is not built yet: both directions answer "unsupported".
int DecodeDctData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  (void)input;
  (void)output;
  (void)spec;
  return CODEC_ERR_UNSUPPORTED;
}

int EncodeDctData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  (void)input;
  (void)output;
  (void)spec;
  return CODEC_ERR_UNSUPPORTED;
}
