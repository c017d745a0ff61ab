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

// The PNG row tags of decoded data seen a run at a time, for a caller that
// keeps the data's length only: the first row whose tag the predictor
// refuses.
class PngTagWatchTD {
 public:
  explicit PngTagWatchTD(const FilterParamsTD& params);
  // The next n decoded bytes.
  void See(const uint8_t* bytes, size_t n);
  // The first refused row, -1 for none (or nothing to watch).
  int64_t FirstBadRow() const { return firstBad_; }

 private:
  int64_t stride_ = 0;  // a row with its tag; 0 when there are no tags to watch
  int64_t seen_ = 0;    // decoded bytes seen so far
  int64_t next_ = 0;    // where the next tag lies
  int64_t firstBad_ = -1;
};

// What ApplyPredictor answers, and the length it leaves, for `length`
// decoded bytes whose tags `tags` watched, when only the samples' size is
// wanted (params.samplesUnwanted set). *result is 0 on failure.
int PredictedLength(int64_t length, const FilterParamsTD& params, const PngTagWatchTD& tags, int64_t* result);
