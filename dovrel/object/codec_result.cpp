#include "object/codec_result.h"

#include "decode/codec_dispatch.h"

Status StatusFromCodec(int codecResult) {
  switch (codecResult) {
    case CODEC_OK: return Status::kOk;
    case CODEC_ERR_MEMORY: return Status::kNoMemory;
    case CODEC_ERR_UNSUPPORTED: return Status::kFilter;
    case CODEC_ERR_DCT:
    case CODEC_ERR_JPX:
    case CODEC_ERR_FLATE:
    case CODEC_ERR_ASCII85:
    case CODEC_ERR_HEXDIGIT:
    case CODEC_ERR_JBIG2:
    case CODEC_ERR_LZW_STOPPED:
    case CODEC_ERR_PREDICTOR: return Status::kSyntax;
  }
  // Not a code of the table (a stop position, a code added later): the data
  // could not be decoded.
  return Status::kSyntax;
}
