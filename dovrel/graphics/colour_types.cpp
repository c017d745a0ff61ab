/*
 * Empties colour records and lists in place, clearing each list together with the index maps that
 * hold positions in it.
 */
#include "graphics/colour_types.h"


#include "graphics/colour_tables.h"
#include "graphics/function_reader.h"

// Assigning a fresh record destroys the owned blocks and puts family back to CS_DEVICEGRAY.
void FreeColorSpaceData(ColorSpaceTD* space) {
  if (space == nullptr) return;
  *space = ColorSpaceTD{};
}

void ReleaseUserColorSpaces(ColorTablesTD& colour) {
  for (ColorSpaceTD& space : colour.userColorSpaces) FreeColorSpaceData(&space);
}

void FreeShadings(ColorTablesTD& colour) {
  colour.shadings.clear();
  colour.index.shadingsOnPage.clear();
  colour.index.shadingsRead.clear();
}

void FreeFunctions(ColorTablesTD& colour) {
  colour.functions.clear();
  colour.index.functions.clear();
  colour.index.firstFunctionOf.clear();
  colour.index.nextInPlaceCount.clear();
}
