#pragma once
// Where codec answers enter the object layer. The codecs' own small codes
// (2 out of memory, 5 unsupported, 6 to 11 a codec's failure) reach callers
// as they are; the two that would read as something else are mapped: a
// predictor failure (-1, which is also "no such key") and an LZW decoder
// that stopped short (its stop position is data, not a result) become 1000,
// malformed data.

#include "object/status.h"

// A PDF_RESULT for a CODEC_RESULT.
[[nodiscard]] int PdfResultFromCodec(int codecResult);

// The Status of a CODEC_RESULT, for readers that answer a Status: memory
// and unsupported filters keep their meaning, every codec failure is
// malformed data. The one place codec answers become the library's own.
[[nodiscard]] Status StatusFromCodec(int codecResult);
