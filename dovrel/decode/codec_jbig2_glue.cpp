#include "decode/codec_glue.h"

// The JBIG2 decoder is not built yet: the step answers "unsupported".
int DecodeJbig2Data(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  (void)input;
  (void)output;
  (void)spec;
  return CODEC_ERR_UNSUPPORTED;
}
