#pragma once
// Flate through zlib, both directions.

#include <cstddef>
#include <cstdint>

#include "decode/codec_dispatch.h"

// Inflates input from its position to its length and appends the result to
// output. A stream cut short keeps what was decoded (0); corrupt data gives 8
// with nothing appended; output beyond the output limit gives 2.
int InflateData(CodecBufferTD* input, CodecBufferTD* output);
// Empties output and deflates the whole input into it (zlib format, level 9).
int DeflateData(CodecBufferTD* input, CodecBufferTD* output);
