#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "decode/codec_dispatch.h"
#include "object/codec_result.h"

namespace {

// Every codec answer has its document code; none passes through, so a
// codec's 5 never reads as "not a form" nor its -1 as "no such key".
TEST(CodecResult, EveryCodecCodeMapsToADocumentCode) {
  const struct {
    int codec;
    Status status;
  } cases[] = {
      {CODEC_OK, Status::kOk},
      {CODEC_ERR_MEMORY, Status::kNoMemory},
      {CODEC_ERR_UNSUPPORTED, Status::kFilter},
      {CODEC_ERR_DCT, Status::kSyntax},
      {CODEC_ERR_JPX, Status::kSyntax},
      {CODEC_ERR_FLATE, Status::kSyntax},
      {CODEC_ERR_ASCII85, Status::kSyntax},
      {CODEC_ERR_HEXDIGIT, Status::kSyntax},
      {CODEC_ERR_JBIG2, Status::kSyntax},
      {CODEC_ERR_LZW_STOPPED, Status::kSyntax},
      {CODEC_ERR_PREDICTOR, Status::kSyntax},
      {4096, Status::kSyntax},  // an LZW stop position
      {1, Status::kSyntax},     // no code of the table
      {-7, Status::kSyntax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    EXPECT_EQ(StatusFromCodec(c.codec), c.status);
  }
}

}  // namespace
