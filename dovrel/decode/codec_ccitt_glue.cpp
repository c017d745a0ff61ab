#include <vector>

#include "decode/ccitt_decoder.h"
#include "decode/ccitt_encoder.h"
#include "decode/codec_glue.h"

int DecodeCcittData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  const FilterParamsTD& p = spec->params;
  if (p.columns <= 0 || p.rows < 0) return CODEC_OK;  // nothing to give
  CcittDecodeParamsTD params;
  params.k = p.k;
  params.columns = p.columns;
  params.rows = p.rows;
  params.encodedByteAlign = (p.encodedByteAlign & FILTER_ENCODEDBYTEALIGN_BIT) != 0;
  params.endOfBlock = (p.flags & FILTER_ENDOFBLOCK_FALSE_BIT) == 0;
  params.endOfLine = (p.flags & FILTER_ENDOFLINE_BIT) != 0;
  std::vector<uint8_t> rows;
  const int32_t length = input->data != nullptr && input->length > 0 ? input->length : 0;
  const int rc = DecodeCcittRows(input->data, static_cast<size_t>(length), params, GetCodecOutputLimit(), &rows,
                                 nullptr);
  if (rc != CODEC_OK) return rc;
  return AppendToCodecBuffer(output, rows.data(), static_cast<int32_t>(rows.size()));
}

int EncodeCcittData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  RewindCodecBuffer(output, 1);
  const FilterParamsTD& p = spec->params;
  if (p.k == 0) return EncodeCcitt1D(input, p.columns, p.rows, p.encodedByteAlign, output);
  return EncodeCcitt2D(input, p.columns, p.rows, p.encodedByteAlign, output);
}
