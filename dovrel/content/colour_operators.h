#pragma once
// The colour operators of content streams in named colour spaces: sc / scn
// with operands, and the selection of a space by cs / CS with the look-ahead
// over the colour that follows it.

#include <cstdint>

#include <dovrel/pdf_graphics.h>

#include "bytes/status.h"

struct ContentContextTD;
struct ContentRunTD;
struct ByteBufferTD;

// Sets the fill (cs sc scn) or stroke (CS SC SCN) colour of the current state.
// With count 0 the operands are looked for after the operator: numbers up to
// a colour operator are taken; a name after numbers leaves everything to the
// interpreter. May rewrite name (256 bytes) with a pattern name that follows.
// 0 (also when a space was selected without a colour), or a token-reader
// failure.
Status ApplyColorOperator(ContentRunTD& run, ByteBufferTD* buffer, const char* op, char* name,
                       const float* operands, int32_t count, int32_t* position);

// Sets family and id when name denotes a colour space or a Pattern resource
// on the current page.
void ResolveColorSpaceName(ContentContextTD* ctx, ColorValueTD* color, const char* name);
