// Little CMS 2's entry points, opened on first need.
#pragma once

#include <lcms2.h>

#include "dynload/entry_table.h"

#define DYNLOAD_LCMS2_ENTRIES(X) \
  X(cmsSetLogErrorHandler)       \
  X(cmsOpenProfileFromMem)       \
  X(cmsCreate_sRGBProfile)       \
  X(cmsCloseProfile)             \
  X(cmsGetColorSpace)            \
  X(cmsChannelsOf)               \
  X(cmsCreateTransform)          \
  X(cmsDeleteTransform)          \
  X(cmsDoTransform)              \
  X(cmsFloat2LabEncoded)         \
  X(cmsFloat2XYZEncoded)

namespace dynload {

struct Lcms2Entries {
  DYNLOAD_LCMS2_ENTRIES(DYNLOAD_ENTRY_FIELD)
};

// The table, filled on the first call; nullptr when Little CMS or any of
// its entries is missing (no profile or transform can then be made).
[[nodiscard]] const Lcms2Entries* Lcms2();

}  // namespace dynload
