#include "document/page_state.h"

#include <utility>

#include "state/graphics_state.h"
#include "document/doc_context.h"
#include "text/font_types.h"

void PageTD::Reset() {
  annotations.clear();  // the annotations first, then the rest in declaration order
  PageTD next(textRuns.Pool());
  textRuns.Clear();
  runStore.Clear();
  pathList.Clear();
  next.runStore = std::move(runStore);
  next.textRuns.swap(textRuns);
  next.pathList.swap(pathList);
  *this = std::move(next);  // what the old members still hold leaves with them
}

void ReleasePage(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  ctx->page.Reset();
  // The fonts are the document's: a sub-context leaves them (and the other
  // sub-contexts) to the document's own page end.
  if (!ctx->SharesDocument()) {
    for (FontTD* font : ctx->text.fonts) {
      if (font == nullptr || font->type3Context == nullptr) continue;
      font->type3Context.reset();  // made again when a glyph of the font is next needed
      font->type3Glyphs.clear();   // they named the sub-context's items
    }
  }
  // The states' clip references named the page's paths.
  ResetGraphicsStack(&ctx->interp.graphicsStack);
}
