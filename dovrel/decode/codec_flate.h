#pragma once
// Flate through zlib, both directions.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "decode/codec_dispatch.h"

// Inflates input from its position to its length and appends the result to
// output. A stream cut short keeps what was decoded (0); corrupt data gives 8
// with nothing appended; output beyond the output limit gives 2.
int InflateData(CodecBufferTD* input, CodecBufferTD* output);
// Each run of decoded bytes as it passes.
using InflateSeenFn = std::function<void(const uint8_t* bytes, size_t n)>;
// InflateData for a caller that keeps only the count of the decoded bytes:
// the same answers, *decoded set to what InflateData would append (0 on
// failure), every decoded byte shown once to seen (may be empty) and none
// kept.
int InflateCount(CodecBufferTD* input, int64_t* decoded, const InflateSeenFn& seen);
// Empties output and deflates the whole input into it (zlib format, level 9).
int DeflateData(CodecBufferTD* input, CodecBufferTD* output);
