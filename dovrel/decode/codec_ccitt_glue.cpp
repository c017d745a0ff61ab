#include "decode/codec_glue.h"

// The fax codec is not built yet: both directions answer "unsupported".
int DecodeCcittData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  (void)input;
  (void)output;
  (void)spec;
  return CODEC_ERR_UNSUPPORTED;
}

int EncodeCcittData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  (void)input;
  (void)output;
  (void)spec;
  return CODEC_ERR_UNSUPPORTED;
}
