#pragma once
// The document's colour tables: the colour spaces, functions and shadings
// read so far and the caller's ICC profiles.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/colour_types.h"

// Where entries stand in the function and shading lists, by what they are
// looked up by: a page of fifty thousand shadings drawn two hundred
// thousand times must not walk the list for each. Kept by the readers that
// add to the lists; emptied with them.
struct ColourIndexTD {
  // Functions by (object number, key word): the first entry of each.
  std::map<std::pair<int32_t, int32_t>, size_t> functions;
  std::unordered_map<int32_t, size_t> firstFunctionOf;    // by object number
  std::unordered_map<int32_t, int32_t> nextInPlaceCount;  // one above the key words used with a number
  // Shadings by name and the page they were last read for, in list order.
  std::map<std::pair<std::string, int32_t>, std::set<size_t>> shadingsOnPage;
  // The first shading read under (name, type, in place, object): in place
  // by the object it lies in, else by its id.
  std::map<std::tuple<std::string, int32_t, bool, int32_t, int32_t>, size_t> shadingsRead;
};

struct ColorTablesTD {
  ColorSpaceTD userColorSpaces[USERCS_COUNT];  // the caller's ICC profiles (family 1 until set)
  std::vector<ColorSpaceTD> colorSpaces;
  std::vector<FunctionTD> functions;
  std::vector<ShadingTD> shadings;
  ColourIndexTD index;  // of functions and shadings
  int64_t tintSampleConversions = 0;  // image samples run through a tint transform (TintSampleConversions)
  IccTransformCacheTD iccTransforms;   // the spaces' transforms, shared by profile
};
