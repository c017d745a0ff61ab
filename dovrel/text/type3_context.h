#pragma once
// The owner of a Type3 font's glyph sub-context: the context its glyph
// procedures are interpreted in. Resetting it releases the sub-context's page
// (paths, runs and images the glyphs made) and frees it; the fonts it shares
// with the document are left alone.

#include <memory>

struct DocContextTD;

struct Type3ContextDeleter {
  void operator()(DocContextTD* sub) const;
};

using Type3ContextPtr = std::unique_ptr<DocContextTD, Type3ContextDeleter>;
