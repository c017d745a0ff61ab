#include "document/type3_context.h"

#include "document/page_state.h"
#include "text/font_types.h"

Type3GlyphContextTD::~Type3GlyphContextTD() {
  ReleasePage(&context);  // a sub-context shares the fonts: its page end leaves them
}

DocContextTD* Type3ContextOf(const FontTD& font) {
  // Only this layer makes a font's sub-context, always of this type.
  auto* owner = static_cast<Type3GlyphContextTD*>(font.type3Context.get());
  return owner == nullptr ? nullptr : &owner->context;
}
