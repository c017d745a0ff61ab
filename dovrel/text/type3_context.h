#pragma once
// What a Type3 font keeps of the context its glyph procedures were
// interpreted in: the items the glyphs made, which the glyph replay walks.
// Text only owns it; the layer that interprets content makes it, and its
// end releases what the glyphs made.

#include <memory>

struct Type3ContextTD {
  Type3ContextTD() = default;
  Type3ContextTD(const Type3ContextTD&) = delete;
  Type3ContextTD& operator=(const Type3ContextTD&) = delete;
  virtual ~Type3ContextTD() = default;
};

using Type3ContextPtr = std::unique_ptr<Type3ContextTD>;
