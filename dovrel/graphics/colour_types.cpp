#include "graphics/colour_types.h"


#include "document/doc_context.h"
#include "graphics/function_reader.h"

void FreeColorSpaceData(ColorSpaceTD* space) {
  if (space == nullptr) return;
  *space = ColorSpaceTD{};
}

void ReleaseUserColorSpaces(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (ColorSpaceTD& space : ctx->colour.userColorSpaces) FreeColorSpaceData(&space);
}

void FreeShadings(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  ctx->colour.shadings.clear();
}

void FreeFunctions(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  ctx->colour.functions.clear();
}
