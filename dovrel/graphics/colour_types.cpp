#include "graphics/colour_types.h"

#include <cstdlib>

#include "document/doc_context.h"

void FreeColorSpaceData(ColorSpaceTD* space) {
  if (space == nullptr) return;
  FreeByteBuffer(&space->familyBlock);
  // Profiles and transforms are opened by the ICC code, which closes them itself.
  space->icc = IccTransformTD{};
}

void ReleaseUserColorSpaces(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (ColorSpaceTD& space : ctx->colour.userColorSpaces) FreeColorSpaceData(&space);
}

void FreeShadings(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (ShadingTD& shading : ctx->colour.shadings) std::free(shading.typeRecord);
  ctx->colour.shadings.clear();
}

void FreeFunctions(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (FunctionTD& function : ctx->colour.functions) std::free(function.typeRecord);
  ctx->colour.functions.clear();
}
