#include "document/page_state.h"

#include <cstdlib>

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "graphics/colour_types.h"
#include "graphics/image_types.h"

int ClearPageContentState(DocContextTD* ctx) {
  if (ctx == nullptr) return PDF_OK;
  ctx->pageFields.clear();
  ctx->graphicsStack.states.clear();
  ctx->graphicsStack.index = 0;
  for (ColorSpaceTD& space : ctx->colorSpaces) FreeColorSpaceData(&space);
  ctx->colorSpaces.clear();
  for (ImgTD& image : ctx->images) FreeImageData(&image);
  ctx->images.clear();
  for (GraphicGroupTD& path : ctx->pathList) {
    std::free(path.segments);
    std::free(path.clipIndices);
  }
  ctx->pathList.clear();
  return PDF_OK;
}
