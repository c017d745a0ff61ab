/*
 * Runs one filter step by choosing the codec from the entry's kind. DecodeFilterData and
 * EncodeFilterData copy the caller's parameters into a CodecSpecTD, which the codecs may read and
 * change, and pass it to the matching dispatcher. Decoding empties the output, runs the codec and,
 * if that succeeded, applies the predictor to the output in place. Encoding goes straight to the
 * codec, with no predictor step.
 */
#include "decode/codec_dispatch.h"

#include "decode/codec_ascii.h"
#include "decode/codec_flate.h"
#include "decode/codec_glue.h"
#include "decode/codec_lzw.h"
#include "decode/codec_predictor.h"
#include "decode/codec_runlength.h"

int DecodeFilterData(CodecBufferTD* input, CodecBufferTD* output, const FilterParamsTD* params,
                     int32_t* lzwStop) {
  CodecSpecTD spec;
  // Codecs may write to the spec, as DecodeDctData does with the quality; the copy keeps the
  // caller's entry unchanged.
  spec.params = *params;
  spec.colorMode = CODEC_MODE_NONE;
  const int rc = DispatchDecoder(input, output, &spec);
  // Stored whatever the result; it is still -1 unless a decoder set it.
  if (lzwStop != nullptr) *lzwStop = spec.lzwStop;
  return rc;
}

int32_t CodecStepMost(const FilterParamsTD& params) {
  if (params.outputMost <= 0) return 0;
  const int64_t most = PredictorInputMost(params, params.outputMost);
  // A count that does not fit int32_t becomes 0, so the step decodes everything instead of
  // stopping at a truncated number.
  return most > 0 && most <= INT32_MAX ? static_cast<int32_t>(most) : 0;
}

int EncodeFilterData(CodecBufferTD* input, CodecBufferTD* output, const FilterParamsTD* params,
                     int terminator) {
  CodecSpecTD spec;
  spec.params = *params;
  // The mode codes are not component counts: 4 colours become CODEC_MODE_CMYK, which is 5.
  switch (params->colors) {
    case 1: spec.colorMode = CODEC_MODE_GRAY; break;
    case 3: spec.colorMode = CODEC_MODE_RGB; break;
    case 4: spec.colorMode = CODEC_MODE_CMYK; break;
    default: spec.colorMode = CODEC_MODE_NONE; break;
  }
  return DispatchEncoder(input, output, &spec, terminator);
}

int DispatchDecoder(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec) {
  // InflateData and DecodeAscii85Data start at the input's position, so it must be 0 for them to
  // see all the data.
  RewindCodecBuffer(input, 0);
  RewindCodecBuffer(output, 1);

  int rc = CODEC_OK;
  switch (spec->params.kind) {
    // InflateData and DecodeRunLengthData take the early stop as a number; LZW gets the whole spec
    // instead.
    case FILTER_FLATE: rc = InflateData(input, output, CodecStepMost(spec->params)); break;
    case FILTER_LZW: rc = DecodeLzwData(input, output, spec); break;
    case FILTER_ASCIIHEX: rc = DecodeAsciiHexData(input, output); break;
    case FILTER_ASCII85: rc = DecodeAscii85Data(input, output); break;
    case FILTER_RUNLENGTH: rc = DecodeRunLengthData(input, output, CodecStepMost(spec->params)); break;
    case FILTER_CCITTFAX: rc = DecodeCcittData(input, output, spec); break;
    case FILTER_DCT: rc = DecodeDctData(input, output, spec); break;
    case FILTER_JBIG2: rc = DecodeJbig2Data(input, output, spec); break;
    case FILTER_JPX: rc = DecodeJpxData(input, output, spec); break;
    case FILTER_OTHER: rc = CODEC_ERR_UNSUPPORTED; break;
    default: break;  // no decoding; the predictor alone runs
  }
  // After a failure the predictor is skipped, and whatever the codec left in the output stays as
  // it is.
  if (rc != CODEC_OK) return rc;
  return ApplyPredictor(output, spec);
}

int DispatchEncoder(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec, int terminator) {
  // Only the input is rewound here; emptying the output is left to the encoders, as DeflateData
  // and EncodeCcittData do.
  RewindCodecBuffer(input, 0);
  switch (spec->params.kind) {
    case FILTER_FLATE: return DeflateData(input, output);
    case FILTER_LZW: return CODEC_OK;
    case FILTER_ASCIIHEX: return EncodeAsciiHexData(input, output);
    case FILTER_ASCII85: return EncodeAscii85Data(input, output, terminator);
    case FILTER_RUNLENGTH: return EncodeRunLengthData(input, output);
    case FILTER_CCITTFAX: return EncodeCcittData(input, output, spec);
    case FILTER_DCT: return EncodeDctData(input, output, spec);
    case FILTER_JBIG2: return CODEC_OK;
    case FILTER_JPX: return EncodeJpxData(input, output, spec);
    case FILTER_OTHER: return CODEC_ERR_UNSUPPORTED;
    default: return CODEC_OK;
  }
}
