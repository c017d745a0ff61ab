#pragma once
// The document's colour tables: the colour spaces, functions and shadings
// read so far and the caller's ICC profiles.

#include <cstdint>
#include <vector>

#include "graphics/colour_types.h"

struct ColorTablesTD {
  ColorSpaceTD userColorSpaces[USERCS_COUNT];  // the caller's ICC profiles (family 1 until set)
  std::vector<ColorSpaceTD> colorSpaces;
  std::vector<FunctionTD> functions;
  std::vector<ShadingTD> shadings;
  int64_t tintSampleConversions = 0;  // image samples run through a tint transform (TintSampleConversions)
  IccTransformCacheTD iccTransforms;   // the spaces' transforms, shared by profile
};
