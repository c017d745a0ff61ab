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
    int pdf;
  } cases[] = {
      {CODEC_OK, PDF_OK},
      {CODEC_ERR_MEMORY, PDF_ERR_NOMEMORY},
      {CODEC_ERR_UNSUPPORTED, PDF_ERR_FILTER},
      {CODEC_ERR_DCT, PDF_ERR_SYNTAX},
      {CODEC_ERR_JPX, PDF_ERR_SYNTAX},
      {CODEC_ERR_FLATE, PDF_ERR_SYNTAX},
      {CODEC_ERR_ASCII85, PDF_ERR_SYNTAX},
      {CODEC_ERR_HEXDIGIT, PDF_ERR_SYNTAX},
      {CODEC_ERR_JBIG2, PDF_ERR_SYNTAX},
      {CODEC_ERR_LZW_STOPPED, PDF_ERR_SYNTAX},
      {CODEC_ERR_PREDICTOR, PDF_ERR_SYNTAX},
      {4096, PDF_ERR_SYNTAX},  // an LZW stop position
      {1, PDF_ERR_SYNTAX},     // no code of the table
      {-7, PDF_ERR_SYNTAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codec);
    EXPECT_EQ(PdfResultFromCodec(c.codec), c.pdf);
    // The Status path reads the same table.
    EXPECT_EQ(ToPdfResult(StatusFromCodec(c.codec)), c.pdf);
  }
}

}  // namespace
