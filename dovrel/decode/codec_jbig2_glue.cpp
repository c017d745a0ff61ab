#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "decode/codec_glue.h"
#include "decode/jbig2/jbig2_decoder.h"

namespace {

// The JBIG2Globals bytes in front of the image's data: *bytes and *length
// become the whole stream (joined holds it when there are globals).
int JoinedStream(const CodecBufferTD* input, const FilterParamsTD& params, std::vector<unsigned char>* joined,
                 const unsigned char** bytes, int64_t* length) {
  const int64_t globalsLength = params.jbig2Globals != nullptr ? params.jbig2GlobalsLength : 0;
  const int64_t dataLength = input->data != nullptr && input->length > 0 ? input->length : 0;
  *bytes = input->data;
  *length = dataLength;
  if (globalsLength <= 0) return CODEC_OK;
  // 64-bit sum of two 32-bit lengths: no wrap.
  if (globalsLength + dataLength > GetCodecOutputLimit()) return CODEC_ERR_MEMORY;
  try {
    joined->resize(static_cast<size_t>(globalsLength + dataLength));
  } catch (const std::bad_alloc&) {
    return CODEC_ERR_MEMORY;
  }
  std::memcpy(joined->data(), params.jbig2Globals, static_cast<size_t>(globalsLength));
  if (dataLength > 0) std::memcpy(joined->data() + globalsLength, input->data, static_cast<size_t>(dataLength));
  *bytes = joined->data();
  *length = globalsLength + dataLength;
  return CODEC_OK;
}

}  // namespace

int CountJbig2Output(CodecBufferTD* input, const FilterParamsTD* params, int64_t* length) {
  *length = 0;
  std::vector<unsigned char> joined;
  const unsigned char* bytes = nullptr;
  int64_t total = 0;
  const int rc = JoinedStream(input, *params, &joined, &bytes, &total);
  if (rc != CODEC_OK) return rc;
  if (ReadJbig2PageBytes(bytes, total, length) == 0) return CODEC_OK;
  // Not sized by its headers: decoded, as it would be with pixels.
  unsigned char* block = nullptr;
  int64_t blockLength = 0;
  if (DecodeJbig2(bytes, total, &block, &blockLength) != 0) return CODEC_ERR_JBIG2;
  std::free(block);
  *length = blockLength;
  return blockLength > INT32_MAX ? CODEC_ERR_MEMORY : CODEC_OK;
}

// The decoder answers the first page's packed rows.
int DecodeJbig2Data(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  std::vector<unsigned char> joined;
  const unsigned char* bytes = nullptr;
  int64_t length = 0;
  const int joinedRc = JoinedStream(input, spec->params, &joined, &bytes, &length);
  if (joinedRc != CODEC_OK) return joinedRc;
  unsigned char* block = nullptr;
  int64_t blockLength = 0;
  if (DecodeJbig2(bytes, length, &block, &blockLength) != 0) return CODEC_ERR_JBIG2;
  RewindCodecBuffer(output, 1);
  const int appended = blockLength > INT32_MAX ? CODEC_ERR_MEMORY
                                               : AppendToCodecBuffer(output, block, static_cast<int32_t>(blockLength));
  std::free(block);
  return appended == 0 ? CODEC_OK : CODEC_ERR_MEMORY;
}
