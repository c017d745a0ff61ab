#include "decode/ccitt_mmr.h"

#include "decode/ccitt_decoder.h"
#include "decode/codec_dispatch.h"

int DecodeMmrBitmap(const uint8_t* data, size_t length, int32_t width, int32_t height, bool blackIs1,
                    MmrBitmapTD* bitmap) {
  bitmap->rows.clear();
  bitmap->consumed = 0;
  if (height <= 0) return CODEC_OK;
  CcittDecodeParamsTD params;
  params.k = -1;
  params.columns = width;
  params.rows = height;
  params.blackIs1 = blackIs1;
  params.readTrailingEofb = true;
  CcittDecodeResultTD result;
  const int rc = DecodeCcittRows(data, length, params, GetCodecOutputLimit(), &bitmap->rows, &result);
  bitmap->consumed = result.consumedBytes;
  return rc;
}
