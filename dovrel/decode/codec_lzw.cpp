#include "decode/codec_lzw.h"

#include <algorithm>

#include "pictorin/pictorin.h"

namespace {

// The longest string one code can stand for: a table of 4,096 entries.
constexpr int64_t kLzwLongestString = 4096;

}  // namespace

int DecodeLzwData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  return DecodeLzwWithGraphicsLibrary(input->data, input->length, output, spec);
}

int DecodeLzwWithGraphicsLibrary(const uint8_t* bytes, int32_t length, CodecBufferTD* output,
                                 CodecSpecTD* spec) {
  const FilterParamsTD& p = spec->params;
  const int32_t most = CodecStepMost(p);
  const int32_t limit = GetCodecOutputLimit();
  uint8_t* block = nullptr;
  int32_t blockLength = 0;
  int32_t stop = 0;
  if (p.lzwForm == 0) {
    // Room for the code that passes `most`: the decoder, not the limit, ends there.
    const int32_t room = most > 0 && most < limit ? std::min<int64_t>(int64_t{most} + kLzwLongestString, INT32_MAX) : limit;
    stop = qvgs::DecodePdfData2(bytes, length, &block, &blockLength, p.earlyChange, room, most);
    // Line ends after the end-of-data code belong to the stream's framing.
    while (stop < length && (bytes[stop] == '\r' || bytes[stop] == '\n')) ++stop;
  } else {
    stop = qvgs::DecodeGifDataBuf(bytes, length, p.columns, p.rows, p.gifParam, &block, &blockLength,
                                  limit);
  }
  int rc = CODEC_OK;
  // Stopped at `most`: the caller has what it can use.
  if (stop == length || (most > 0 && blockLength >= most)) {
    rc = AppendToCodecBuffer(output, block, blockLength);
  } else if (stop != 0) {
    spec->lzwStop = stop;
    rc = CODEC_ERR_LZW_STOPPED;
  }
  qvgs::freeMem(&block);
  return rc;
}
