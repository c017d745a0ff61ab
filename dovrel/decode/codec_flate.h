#pragma once
// Flate through zlib, both directions.

#include <cstddef>
#include <cstdint>

#include "decode/codec_dispatch.h"

// Inflates input from its position to its length and appends the result to
// output. A stream cut short keeps what was decoded (0); corrupt data gives 8
// with nothing appended; output beyond the output limit gives 2. most > 0:
// inflating ends (0) once most bytes are out, with those kept.
int InflateData(CodecBufferTD* input, CodecBufferTD* output, int32_t most = 0);
// Empties output and deflates the whole input into it (zlib format, level 9).
int DeflateData(CodecBufferTD* input, CodecBufferTD* output);
