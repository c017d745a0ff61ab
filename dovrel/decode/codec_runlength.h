#pragma once
// RunLength, both directions.

#include <cstdint>

#include "decode/codec_dispatch.h"

// Decodes from the input's first byte to the end marker 128 or the end of the
// input; never reads past the input. 0, or 2 (allocation or output limit).
// most > 0: decoding ends (0) once most bytes are out, with those kept.
int DecodeRunLengthData(CodecBufferTD* input, CodecBufferTD* output, int32_t most = 0);
int DecodeRunLength(const uint8_t* bytes, int32_t length, CodecBufferTD* output, int32_t most = 0);
// Empties output and writes runs (257 - n, byte), literal stretches (n - 1,
// bytes) and the end marker 128.
int EncodeRunLengthData(CodecBufferTD* input, CodecBufferTD* output);
int EncodeRunLength(const uint8_t* bytes, int32_t length, CodecBufferTD* output);
