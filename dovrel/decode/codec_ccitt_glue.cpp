/*
 * Connects the filter step's CCITT entries to the row decoder and the two encoders. When the
 * dictionary fixes the row count and no predictor follows, the output size is computed from
 * columns and rows, without reading the data. DecodeCcittData uses this to give filler bytes when
 * samples are unwanted, and CountCcittOutput to answer a length. Other entries are really decoded.
 */
#include <vector>

#include "decode/ccitt_decoder.h"
#include "decode/ccitt_encoder.h"
#include "decode/codec_glue.h"
#include "decode/codec_predictor.h"

namespace {

// Rows the dictionary counts and no predictor to reorder them: the decoder
// gives every one of them whatever the data hold, so their size is known.
bool RowsKnown(const FilterParamsTD& p) { return p.columns > 0 && p.rows > 0 && p.predictor <= 1; }

// The decoder's refusals and output size for such rows.
int KnownRowBytes(const FilterParamsTD& p, int64_t* length) {
  if (p.columns > kCcittMaxColumns) return CODEC_ERR_MEMORY;
  // Rows are padded to whole bytes: 1730 columns take 217 bytes, so 10 rows take 2170. The 64-bit
  // product cannot overflow.
  const int64_t bytes = static_cast<int64_t>(p.rows) * ((static_cast<int64_t>(p.columns) + 7) / 8);
  // The limit is an int32_t, so a length that passes also fits the cast made before the append.
  if (bytes > GetCodecOutputLimit()) return CODEC_ERR_MEMORY;
  *length = bytes;
  return CODEC_OK;
}

}  // namespace

int DecodeCcittData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  const FilterParamsTD& p = spec->params;
  // Zero rows goes on to the decoder: it means the count is not given, not that the image is
  // empty.
  if (p.columns <= 0 || p.rows < 0) return CODEC_OK;  // nothing to give
  if (p.samplesUnwanted != 0 && RowsKnown(p)) {
    int64_t length = 0;
    const int rc = KnownRowBytes(p, &length);
    if (rc != CODEC_OK) return rc;
    std::vector<uint8_t> white(static_cast<size_t>(length), 0xFF);
    return AppendToCodecBuffer(output, white.data(), static_cast<int32_t>(length));
  }
  CcittDecodeParamsTD params;
  params.k = p.k;
  params.columns = p.columns;
  params.rows = p.rows;
  params.encodedByteAlign = (p.encodedByteAlign & FILTER_ENCODEDBYTEALIGN_BIT) != 0;
  // This bit records an explicit false, so the test is inverted and an entry without the bit has
  // endOfBlock true.
  params.endOfBlock = (p.flags & FILTER_ENDOFBLOCK_FALSE_BIT) == 0;
  params.endOfLine = (p.flags & FILTER_ENDOFLINE_BIT) != 0;
  std::vector<uint8_t> rows;
  const int32_t length = input->data != nullptr && input->length > 0 ? input->length : 0;
  const int rc = DecodeCcittRows(input->data, static_cast<size_t>(length), params, GetCodecOutputLimit(), &rows,
                                 nullptr);
  if (rc != CODEC_OK) return rc;
  return AppendToCodecBuffer(output, rows.data(), static_cast<int32_t>(rows.size()));
}

int CountCcittOutput(CodecBufferTD* input, const FilterParamsTD* params, int64_t* length) {
  *length = 0;
  if (RowsKnown(*params)) return KnownRowBytes(*params, length);
  // Rows the data decide, or a predictor that reads them: decoded.
  CodecBufferTD output;
  CodecSpecTD spec;
  spec.params = *params;
  // The predictor works on the sample values, so real rows are needed even though only their
  // length is reported.
  spec.params.samplesUnwanted = 0;
  int rc = DecodeCcittData(input, &output, &spec);
  // The length is taken after the predictor, as it may change the size.
  if (rc == CODEC_OK) rc = ApplyPredictor(&output, &spec);
  if (rc == CODEC_OK) *length = output.length;
  ReleaseCodecBuffer(&output);
  return rc;
}

int EncodeCcittData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  // Emptied here because DispatchEncoder rewinds only the input.
  RewindCodecBuffer(output, 1);
  const FilterParamsTD& p = spec->params;
  // Only k == 0 is coded in one dimension; positive and negative values both take the 2D encoder.
  if (p.k == 0) return EncodeCcitt1D(input, p.columns, p.rows, p.encodedByteAlign, output);
  return EncodeCcitt2D(input, p.columns, p.rows, p.encodedByteAlign, output);
}
