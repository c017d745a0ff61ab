#include "object/codec_result.h"

#include <dovrel/pdf_result.h>

#include "decode/codec_dispatch.h"

int PdfResultFromCodec(int codecResult) {
  switch (codecResult) {
    case CODEC_OK: return PDF_OK;
    case CODEC_ERR_PREDICTOR:
    case CODEC_ERR_LZW_STOPPED: return PDF_ERR_SYNTAX;
    default: return codecResult;
  }
}

Status StatusFromCodec(int codecResult) {
  switch (codecResult) {
    case CODEC_OK: return Status::kOk;
    case CODEC_ERR_MEMORY: return Status::kNoMemory;
    case CODEC_ERR_UNSUPPORTED: return Status::kFilter;
    default: return Status::kSyntax;
  }
}
