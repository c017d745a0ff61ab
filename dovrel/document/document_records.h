#pragma once
// The narrow records the lower folders read and write through, made from
// the document's own tables for its open page.

#include "graphics/colour_reading.h"
#include "text/font_reader.h"
#include "text/text_run_decode.h"

struct DocContextTD;

ColorReadTD ColorReadOf(DocContextTD* ctx);
// Fonts are read for the current page; a Type3 font's glyph procedures
// run in a sub-context of ctx.
FontReadTD FontReadOf(DocContextTD* ctx);
TextDecodeTD TextDecodeOf(DocContextTD* ctx);
