#pragma once
// Type3 glyph procedures. A font's CharProcs are interpreted once, when a
// glyph of the font is first asked for on a page, in a sub-context of the
// document: it reads through the document's file state, fonts and
// resources and owns only the items, order maps, counters and state stack
// that the procedures fill. One Type3GlyphTD per procedure records the
// range of sequence numbers its items took and its d0 or d1 operands; the
// glyph replay of content delivery walks that range in the sub-context.

#include <cstdint>

#include "bytes/status.h"

struct DocContextTD;
struct FontTD;
struct GraphicsStateTD;

// Sub-contexts made inside sub-contexts (a glyph whose resources read
// another Type3 font's procedures) stop at this depth.
constexpr int32_t kMaxType3Nesting = 8;

// The first state of a sub-context's stack: the page's default state.
void InitType3GraphicsState(GraphicsStateTD* state);

// Reads the font's CharProcs dictionary (FontTD::charProcs). Makes the
// font's sub-context anew (the old one and its glyph list are replaced) and
// interprets every procedure, in key order. kNoMemory when the sub-context
// cannot be made. A procedure that cannot be found or interpreted keeps
// what it recorded; the others go on. Nothing is read (kOk) for a font whose
// procedures are being read already, or beyond kMaxType3Nesting.
Status ReadType3CharProcs(DocContextTD* ctx, FontTD* font);
