#include "document/page_state.h"

#include <utility>

#include <dovrel/pdf_result.h>

#include "content/graphics_state.h"
#include "content/path_interpreter.h"
#include "document/doc_context.h"
#include "graphics/colour_types.h"
#include "graphics/image_types.h"
#include "interactive/interactive_types.h"
#include "text/font_types.h"

void ReleasePage(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  FreePagePaths(ctx);
  FreeTextRuns(ctx->page.textRuns, ctx->page.runStore, ctx->text.runBuffers);
  for (ImgTD& image : ctx->page.images) FreeImageData(&image);
  FreeAnnotations(&ctx->page.annotations);
  // The fonts are the document's: a sub-context leaves them (and the other
  // sub-contexts) to the document's own page end.
  if (!ctx->SharesDocument()) {
    for (FontTD* font : ctx->text.fonts) {
      if (font == nullptr || font->type3Context == nullptr) continue;
      FreePageLists(font->type3Context);  // made again when a glyph of the font is next needed
      font->type3Context = nullptr;
      font->type3Glyphs.clear();          // they named the sub-context's items
    }
  }
  ResetGraphicsStack(&ctx->interp.graphicsStack);
  // The run store and the run and path lists were emptied above; their
  // memory serves the next page.
  TextRunStoreTD runStore = std::move(ctx->page.runStore);
  std::vector<PageRunTD*> textRuns = std::move(ctx->page.textRuns);
  std::vector<GraphicGroupTD> pathList = std::move(ctx->page.pathList);
  ctx->page = PageTD{};
  ctx->page.runStore = std::move(runStore);
  ctx->page.textRuns = std::move(textRuns);
  ctx->page.pathList = std::move(pathList);
}

int ClearPageContentState(DocContextTD* ctx) {
  if (ctx == nullptr) return PDF_OK;
  ReleasePage(ctx);
  ctx->interp.graphicsStack.states.clear();
  ctx->interp.graphicsStack.index = 0;
  if (ctx->SharesDocument()) return PDF_OK;  // the colour spaces are the document's
  for (ColorSpaceTD& space : ctx->colour.colorSpaces) FreeColorSpaceData(&space);
  ctx->colour.colorSpaces.clear();
  ctx->colour.iccTransforms.transforms.clear();
  return PDF_OK;
}

int FreePageLists(DocContextTD* sub) {
  if (sub == nullptr) return PDF_OK;
  ClearPageContentState(sub);
  delete sub;
  return PDF_OK;
}
