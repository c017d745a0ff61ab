#pragma once
// TIFF predictor 2 and the PNG predictors, applied to decoded data in place.

#include <cstddef>
#include <cstdint>

#include "decode/codec_dispatch.h"

// Undoes the predictor named in the request over the output buffer. Predictor
// values other than 2 and 10..15 leave the data as it is. On failure (-1) the
// output is left empty.
int ApplyPredictor(CodecBufferTD* data, const CodecSpecTD* spec);

// Predictor layout of one call, checked and computed without overflow.
struct PredictorLayoutTD {
  int32_t rowBytes = 0;       // bytes per row, without the PNG tag byte
  int32_t rows = 0;           // rows in the result
  int32_t bytesPerPixel = 0;  // PNG left distance
};

// Undoes the predictor over `length` bytes of `source` into `target`, which
// holds layout.rows x layout.rowBytes zeroed bytes. Never reads past length.
// 0 or -1.
int PredictRows(const uint8_t* source, int32_t length, uint8_t* target,
                const PredictorLayoutTD& layout, const CodecSpecTD* spec);

// The length ApplyPredictor leaves of well-formed data of `rows` rows when
// only the samples' size is wanted (params.samplesUnwanted need not be set),
// for a caller that sizes samples without decoding them: the parameters' own
// refusals count, and `plain` is the answer when they name no predictor.
// *result is 0 on failure.
int WellFormedPredictedLength(const FilterParamsTD& params, int64_t rows, int64_t plain, int64_t* result);

// The decoded bytes the predictor needs to leave `most` bytes: whole rows,
// each with its PNG tag byte. `most` itself without a predictor; 0 when the
// parameters are refused (the predictor then fails on any data).
[[nodiscard]] int64_t PredictorInputMost(const FilterParamsTD& params, int64_t most);
