#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "decode/codec_dispatch.h"
#include "object/codec_result.h"
#include "object/status.h"

namespace {

// Codec answers become the library's own in one place: memory and an
// unsupported filter keep their meaning, every codec failure is malformed data.
TEST(Status, CodecAnswersMapToTheLibrarysOwn) {
  const struct {
    int codec;
    Status status;
  } cases[] = {
      {CODEC_OK, Status::kOk},          {CODEC_ERR_MEMORY, Status::kNoMemory},
      {CODEC_ERR_UNSUPPORTED, Status::kFilter}, {CODEC_ERR_FLATE, Status::kSyntax},
      {CODEC_ERR_HEXDIGIT, Status::kSyntax},   {CODEC_ERR_JBIG2, Status::kSyntax},
      {CODEC_ERR_LZW_STOPPED, Status::kSyntax}, {CODEC_ERR_PREDICTOR, Status::kSyntax},
      {4096, Status::kSyntax},  // an LZW stop position
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    EXPECT_EQ(StatusFromCodec(c.codec), c.status);
  }
}

TEST(Status, PdfCodesRoundTripAtTheBoundary) {
  for (Status s : {Status::kOk, Status::kSyntax, Status::kRead, Status::kFilter, Status::kNoMemory, Status::kState}) {
    EXPECT_EQ(StatusFromPdfResult(ToPdfResult(s)), s);
  }
  EXPECT_EQ(ToPdfResult(Status::kRead), PDF_ERR_READ);
  EXPECT_EQ(StatusFromPdfResult(PDF_ERR_PAGE), Status::kSyntax);
}

}  // namespace
