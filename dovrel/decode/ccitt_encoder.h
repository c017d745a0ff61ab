#pragma once
// Encoder of bilevel rows (1 white, each row starting on a byte boundary)
// into fax data: T.4 one-dimensional coding or T.6 two-dimensional coding.

#include <cstdint>

#include "decode/codec_buffer.h"

// Both append the code to output. rows x ((columns + 7) / 8) bytes of input
// are read from its first byte; an input shorter than that, or columns out
// of range, answers 1 with nothing appended. With encodedByteAlign (bit 0)
// each row's code starts on a byte boundary. Rows or columns of 0 or less
// append nothing and answer 0. Otherwise 0, or the failure of an append (2).
//
// One-dimensional: runs only, no EOL and no return to control.
int EncodeCcitt1D(const CodecBufferTD* input, int32_t columns, int32_t rows, int32_t encodedByteAlign,
                  CodecBufferTD* output);
// Two-dimensional (T.6), closed by an end-of-facsimile block.
int EncodeCcitt2D(const CodecBufferTD* input, int32_t columns, int32_t rows, int32_t encodedByteAlign,
                  CodecBufferTD* output);
