#include "decode/codec_lzw.h"

#include "pictorin/pictorin.h"

int DecodeLzwData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  return DecodeLzwWithGraphicsLibrary(input->data, input->length, output, spec);
}

int DecodeLzwWithGraphicsLibrary(const uint8_t* bytes, int32_t length, CodecBufferTD* output,
                                 CodecSpecTD* spec) {
  const FilterParamsTD& p = spec->params;
  const int32_t limit = GetCodecOutputLimit();
  uint8_t* block = nullptr;
  int32_t blockLength = 0;
  int32_t stop = 0;
  if (p.lzwForm == 0) {
    stop = qvgs::DecodePdfData2(bytes, length, &block, &blockLength, p.earlyChange, limit);
    // Line ends after the end-of-data code belong to the stream's framing.
    while (stop < length && (bytes[stop] == '\r' || bytes[stop] == '\n')) ++stop;
  } else {
    stop = qvgs::DecodeGifDataBuf(bytes, length, p.columns, p.rows, p.gifParam, &block, &blockLength,
                                  limit);
  }
  int rc = CODEC_OK;
  if (stop == length) {
    rc = AppendToCodecBuffer(output, block, blockLength);
  } else if (stop != 0) {
    spec->lzwStop = stop;
    rc = CODEC_ERR_LZW_STOPPED;
  }
  qvgs::freeMem(&block);
  return rc;
}
