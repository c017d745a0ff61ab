#pragma once
// ASCIIHex and ASCII85, both directions.

#include <cstdint>

#include "decode/codec_dispatch.h"

// Decode from the input's first byte, stopping at '>'. 0 or 10 (bytes decoded
// before the bad character stay in the output) or 2.
int DecodeAsciiHexData(CodecBufferTD* input, CodecBufferTD* output);
int DecodeAsciiHex(const uint8_t* bytes, int32_t length, CodecBufferTD* output);
// Two lower-case digits per byte, no '>' and no line breaks.
int EncodeAsciiHexData(CodecBufferTD* input, CodecBufferTD* output);

// Decode from the input's position up to '~'. 0; 9 for a 'z' inside a group
// or data without '~' (what was decoded stays); 2.
int DecodeAscii85Data(CodecBufferTD* input, CodecBufferTD* output);
int DecodeAscii85(const uint8_t* bytes, int32_t length, CodecBufferTD* output);
// Groups of four bytes, 'z' for zero groups, a line feed once a line holds 65
// characters or more; "~>" when terminator is 2; a final line feed.
int EncodeAscii85Data(CodecBufferTD* input, CodecBufferTD* output, int terminator);
int EncodeAscii85(const uint8_t* bytes, int32_t length, CodecBufferTD* output, int terminator);
