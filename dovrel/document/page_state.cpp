#include "document/page_state.h"

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "document/page_begin.h"
#include "graphics/colour_types.h"

int ClearPageContentState(DocContextTD* ctx) {
  if (ctx == nullptr) return PDF_OK;
  ctx->pageFields.clear();
  ctx->graphicsStack.states.clear();
  ctx->graphicsStack.index = 0;
  for (ColorSpaceTD& space : ctx->colorSpaces) FreeColorSpaceData(&space);
  ctx->colorSpaces.clear();
  ClearPageImages(ctx);
  ClearPageGraphics(ctx);
  ctx->orderMap.clear();
  ctx->nestedOrderMap.clear();
  ctx->patternOrderMap.clear();
  ctx->patternReplayIndex.clear();
  ctx->matrixItems.clear();
  return PDF_OK;
}
