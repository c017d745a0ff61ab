#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode/codec_glue.h"
#include "decode/jbig2/jbig2_decoder.h"

// The JBIG2Globals bytes go in front of the image's data; the decoder
// answers the first page's packed rows.
int DecodeJbig2Data(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  const int64_t globalsLength = spec->params.jbig2Globals != nullptr ? spec->params.jbig2GlobalsLength : 0;
  const int64_t dataLength = input->data != nullptr && input->length > 0 ? input->length : 0;
  std::vector<unsigned char> joined;
  const unsigned char* bytes = input->data;
  int64_t length = dataLength;
  if (globalsLength > 0) {
    // 64-bit sum of two 32-bit lengths: no wrap.
    if (globalsLength + dataLength > GetCodecOutputLimit()) return CODEC_ERR_MEMORY;
    try {
      joined.resize(static_cast<size_t>(globalsLength + dataLength));
    } catch (const std::bad_alloc&) {
      return CODEC_ERR_MEMORY;
    }
    std::memcpy(joined.data(), spec->params.jbig2Globals, static_cast<size_t>(globalsLength));
    if (dataLength > 0) std::memcpy(joined.data() + globalsLength, input->data, static_cast<size_t>(dataLength));
    bytes = joined.data();
    length = globalsLength + dataLength;
  }
  unsigned char* block = nullptr;
  int64_t blockLength = 0;
  if (DecodeJbig2(bytes, length, &block, &blockLength) != 0) return CODEC_ERR_JBIG2;
  RewindCodecBuffer(output, 1);
  const int appended = blockLength > INT32_MAX ? CODEC_ERR_MEMORY
                                               : AppendToCodecBuffer(output, block, static_cast<int32_t>(blockLength));
  std::free(block);
  return appended == 0 ? CODEC_OK : CODEC_ERR_MEMORY;
}
