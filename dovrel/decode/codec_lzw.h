#pragma once
// LZW through the graphics library.

#include "decode/codec_dispatch.h"

// Decodes the whole input in one call (PDF form, or the GIF form when the
// request's lzwForm word is set). 0 when the decoder used the input to its end
// (CR and LF after its stop count as used in the PDF form); otherwise
// CODEC_ERR_LZW_STOPPED with the stop position in spec->lzwStop and nothing
// appended. A decoder that stops at once (position 0) took nothing: 0 with
// nothing appended.
[[nodiscard]] int DecodeLzwData(CodecBufferTD* input, CodecBufferTD* output, CodecSpecTD* spec);
[[nodiscard]] int DecodeLzwWithGraphicsLibrary(const uint8_t* bytes, int32_t length, CodecBufferTD* output,
                                               CodecSpecTD* spec);
