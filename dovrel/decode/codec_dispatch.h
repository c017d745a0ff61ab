#pragma once
// Decoding and encoding of stream data, one filter step per call. Results are
// CODEC_RESULT values; the object layer turns them into its own results in
// one place (StatusFromCodec).

#include <cstdint>

#include "decode/codec_buffer.h"
#include "decode/filter_list.h"

enum CODEC_RESULT : int {
  CODEC_OK = 0,
  CODEC_ERR_MEMORY = 2,       // allocation failed, memory stream short, or output limit reached
  CODEC_ERR_UNSUPPORTED = 5,  // filter kind 10, or a codec not available
  CODEC_ERR_DCT = 6,          // JPEG encoding failed
  CODEC_ERR_JPX = 7,          // JPEG 2000 decoding or encoding failed
  CODEC_ERR_FLATE = 8,        // zlib setup failed or inflate reported an error
  CODEC_ERR_ASCII85 = 9,      // 'z' inside a group, or data ending without '~'
  CODEC_ERR_HEXDIGIT = 10,    // bad character in ASCIIHex data
  CODEC_ERR_JBIG2 = 11,       // JBIG2 decoder failed
  CODEC_ERR_LZW_STOPPED = 12, // the LZW decoder stopped before the end of its data (CodecSpecTD::lzwStop)
  CODEC_ERR_PREDICTOR = -1,   // bad predictor parameters or PNG row tag
};

// Colour mode of decoded or to-be-encoded samples.
enum CODEC_COLOR_MODE : int32_t {
  CODEC_MODE_GRAY = 1,
  CODEC_MODE_RGB = 3,
  CODEC_MODE_CMYK = 5,
  CODEC_MODE_YCBCR = 6,
  CODEC_MODE_LAB = 7,
  CODEC_MODE_XYZ = 10,  // reported by the JPEG 2000 decoder only; not taken
  CODEC_MODE_YCCK = 11,
  CODEC_MODE_NONE = 10000,  // no colour mode yet (start of every decoding call)
};

// The request of one codec call: a copy of the filter entry and a mode word.
struct CodecSpecTD {
  FilterParamsTD params;
  int32_t colorMode = CODEC_MODE_NONE;  // CODEC_COLOR_MODE
  int32_t lzwStop = -1;  // where the LZW decoder stopped, with CODEC_ERR_LZW_STOPPED
};

// Decodes input (from its first byte) into output with one filter, then runs
// the predictor. The output is emptied first; its block is reused. lzwStop
// (may be null) receives the LZW decoder's stop position when it answers
// CODEC_ERR_LZW_STOPPED.
[[nodiscard]] int DecodeFilterData(CodecBufferTD* input, CodecBufferTD* output, const FilterParamsTD* params,
                                   int32_t* lzwStop = nullptr);
// Encodes input into output with the entry's filter. terminator 2 makes the
// ASCII85 encoder write "~>"; the object layer passes 0.
[[nodiscard]] int EncodeFilterData(CodecBufferTD* input, CodecBufferTD* output, const FilterParamsTD* params,
                     int terminator);

// DecodeFilterData of a JBIG2 entry asking for sizes only (samplesUnwanted),
// without keeping the decoded bytes: the same answer, and the length the
// output would have (0 on failure): the first page's row bytes from the segment
// headers when they give them, else from a decode.
[[nodiscard]] int CountJbig2Output(CodecBufferTD* input, const FilterParamsTD* params, int64_t* length);
// The same for a JPX entry, from the main header (as its layout-only decode
// would answer), with no samples made.
[[nodiscard]] int CountJpxOutput(CodecBufferTD* input, const FilterParamsTD* params, int64_t* length);
// The same for a CCITT entry: rows given and no predictor make the size
// theirs, as the decoder answers every row however damaged the data; other
// entries are decoded.
[[nodiscard]] int CountCcittOutput(CodecBufferTD* input, const FilterParamsTD* params, int64_t* length);

// The bytes a step's decoder must give for the predictor after it to leave
// params.outputMost bytes (whole rows); 0 when the step cannot stop early.
[[nodiscard]] int32_t CodecStepMost(const FilterParamsTD& params);

int DispatchDecoder(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
int DispatchEncoder(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec, int terminator);
