/*
 * Searches the document's colour spaces by linear scans in which the first match wins, so the
 * order of the list decides between duplicates. A space is found by its id or by a resource name
 * tied to a page; RegisterColorSpaceName records the names that FindColorSpaceByName later looks
 * up. The pointers returned lead to the list's own records, not to copies.
 */
#include "graphics/colour_space_list.h"

#include <cstring>

#include "graphics/colour_tables.h"

void GetColorSpaceFamily(int32_t* family, const std::string& name) {
  static const char* const kNames[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK", "CalGray",
                                       "CalRGB",     "Lab",       "ICCBased",   "Indexed",
                                       "Separation", "DeviceN",   "Pattern",    "NChannel"};
  // The position plus one is the family code, so "Lab" at position 5 gives 6. The order of kNames
  // therefore has to follow the CS_ codes, and the bound its length.
  for (int32_t i = 0; i < 12; ++i) {
    if (name == kNames[i]) {
      *family = i + 1;
      return;
    }
  }
}

void RegisterColorSpaceName(ColorSpaceTD* space, const std::string& name, int32_t page) {
  if (space == nullptr || name.empty()) return;
  space->resourceNames[name].insert(page);
}

int32_t FindColorSpaceIndex(const ColorTablesTD& colour, int32_t objectNumber, int32_t generation) {
  const auto& list = colour.colorSpaces;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].id.objectNumber == objectNumber && list[i].id.generation == generation) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

int32_t FindColorSpaceByRef(ColorTablesTD& colour, ObjRefTD ref, const std::string& name, int32_t page) {
  const int32_t index = FindColorSpaceIndex(colour, ref.objectNumber, ref.generation);
  if (index >= 0) RegisterColorSpaceName(&colour.colorSpaces[static_cast<size_t>(index)], name, page);
  return index;
}

ColorSpaceTD* FindColorSpaceById(ColorTablesTD& colour, int32_t id) {
  for (ColorSpaceTD& space : colour.colorSpaces) {
    // The generation is not compared, unlike in FindColorSpaceIndex: of two spaces 12 0 and 12 1,
    // the earlier in the list is returned.
    if (space.id.objectNumber == id) return &space;
  }
  return nullptr;
}

ColorSpaceTD* FindColorSpaceByName(ColorTablesTD& colour, const char* name, int32_t page) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  for (ColorSpaceTD& space : colour.colorSpaces) {
    const auto it = space.resourceNames.find(name);
    // The page must match as well, because the same resource name can denote different spaces on
    // different pages.
    if (it != space.resourceNames.end() && it->second.count(page) != 0) return &space;
  }
  return nullptr;
}

void CopyColorSpaceInfo(const ColorSpaceTD& space, ColorSpaceInfoTD* out) {
  // A family whose block was never created leaves its part of out unchanged.
  switch (space.family) {
    case CS_CALGRAY:
      if (space.calGray) out->calGray = *space.calGray;
      break;
    case CS_CALRGB:
      if (space.calRgb) out->calRgb = *space.calRgb;
      break;
    case CS_LAB:
      if (space.lab) out->lab = *space.lab;
      break;
    case CS_ICCBASED:
      if (space.iccBased) out->iccBased = space.iccBased->info;
      break;
    case CS_INDEXED:
      if (space.indexed) out->indexed = space.indexed->info;
      break;
    case CS_SEPARATION:
      if (space.separation) out->separation = space.separation->info;
      break;
    case CS_DEVICEN:
    case CS_NCHANNEL:
      if (space.deviceN) out->deviceN = space.deviceN->info;
      break;
    case CS_PATTERN:
      if (space.pattern) {
        out->pattern = space.pattern->head;
        out->patternMatrix = space.pattern->matrix;
      }
      break;
    default:
      break;
  }
}
