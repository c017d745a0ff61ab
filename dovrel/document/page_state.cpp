#include "document/page_state.h"

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "document/page_begin.h"
#include "graphics/colour_types.h"

int ClearPageContentState(DocContextTD* ctx) {
  if (ctx == nullptr) return PDF_OK;
  ctx->page.pageFields.clear();
  ctx->interp.graphicsStack.states.clear();
  ctx->interp.graphicsStack.index = 0;
  for (ColorSpaceTD& space : ctx->colour.colorSpaces) FreeColorSpaceData(&space);
  ctx->colour.colorSpaces.clear();
  ClearPageImages(ctx);
  ClearPageGraphics(ctx);
  ctx->page.orderMap.clear();
  ctx->page.nestedOrderMap.clear();
  ctx->page.patternOrderMap.clear();
  ctx->page.patternReplayIndex.clear();
  ctx->page.matrixItems.clear();
  return PDF_OK;
}
