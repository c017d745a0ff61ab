#pragma once
// The narrow records the lower folders read and write through, made from
// a context's own tables for its open page.

#include "graphics/colour_reading.h"
#include "text/font_reader.h"
#include "text/text_run_decode.h"

struct ContentContextTD;

ColorReadTD ColorReadOf(ContentContextTD* ctx);
// Fonts are read for the current page; a Type3 font's glyph procedures
// run through the reader the document installed in ctx.
FontReadTD FontReadOf(ContentContextTD* ctx);
TextDecodeTD TextDecodeOf(ContentContextTD* ctx);
