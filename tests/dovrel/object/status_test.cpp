/*
 * Checks the translations between three sets of result codes: those of the codecs, the library's
 * own Status, and the exported PDF_ numbers. Codec answers are only mapped inward, while Status
 * and PDF_ numbers are mapped both ways. The way out may merge several Status values into one
 * number, so only some of them survive the way back.
 */
#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "decode/codec_dispatch.h"
#include "object/codec_result.h"
#include "bytes/status.h"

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
  // These values each come back from their exported number unchanged; those that share a number
  // are left to the next test.
  for (Status s : {Status::kOk, Status::kNoKey, Status::kSyntax, Status::kRead, Status::kTempFile, Status::kFilter,
                   Status::kDictType, Status::kNoMemory, Status::kHandle, Status::kPassword, Status::kEncryptRevision,
                   Status::kPage, Status::kState, Status::kNoData, Status::kNone}) {
    SCOPED_TRACE(static_cast<int>(s));
    EXPECT_EQ(StatusFromPdfResult(ToPdfResult(s)), s);
  }
  // Pins one real number, since a round trip alone would also pass if both directions were wrong
  // alike.
  EXPECT_EQ(ToPdfResult(Status::kRead), PDF_ERR_READ);
  // A number without a meaning of its own is read as malformed data.
  EXPECT_EQ(StatusFromPdfResult(3000), Status::kSyntax);
}

TEST(Status, SharedCodesStayApartInsideAndMeetAtTheExport) {
  const struct {
    Status inside;
    // kVersion and kOperandCount both leave as PDF_ERR_VERSION, so the difference is lost to
    // callers outside.
    int exported;
  } cases[] = {
      {Status::kNoHeader, PDF_ERR_SYNTAX},  {Status::kVersion, PDF_ERR_VERSION}, {Status::kOperandCount, PDF_ERR_VERSION},
      {Status::kTooManyOperands, PDF_ERR_READ}, {Status::kNoFont, PDF_ERR_PAGE},  {Status::kBadId, PDF_ERR_PAGE},
      {Status::kNoGlyph, PDF_ERR_STATE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.inside));
    EXPECT_EQ(ToPdfResult(c.inside), c.exported);
  }
}

}  // namespace
