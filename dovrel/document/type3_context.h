#pragma once
// A Type3 font's glyph sub-context: the context its glyph procedures are
// interpreted in. Its end releases the sub-context's page (paths, runs and
// images the glyphs made); the fonts it shares with the document are left
// alone.

#include "document/doc_context.h"
#include "text/type3_context.h"

struct FontTD;

struct Type3GlyphContextTD final : Type3ContextTD {
  Type3GlyphContextTD() = default;  // a context of its own
  explicit Type3GlyphContextTD(DocContextTD& document) : context(document) {}
  ~Type3GlyphContextTD() override;

  DocContextTD context;
};

// The font's glyph sub-context; nullptr before its glyphs are read.
DocContextTD* Type3ContextOf(const FontTD& font);
