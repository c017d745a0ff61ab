#include "graphics/colour_types.h"


#include "graphics/colour_tables.h"
#include "graphics/function_reader.h"

void FreeColorSpaceData(ColorSpaceTD* space) {
  if (space == nullptr) return;
  *space = ColorSpaceTD{};
}

void ReleaseUserColorSpaces(ColourTablesTD& colour) {
  for (ColorSpaceTD& space : colour.userColorSpaces) FreeColorSpaceData(&space);
}

void FreeShadings(ColourTablesTD& colour) {
  colour.shadings.clear();
}

void FreeFunctions(ColourTablesTD& colour) {
  colour.functions.clear();
}
