#pragma once
// Reads the text of a CMap (a predefined CMap file or an embedded CMap
// stream) into a CMapTD. The CMap named by usecmap is left to the caller,
// which decides which names it may resolve.

#include <cstddef>
#include <cstdint>

#include "resvault/cmap_record.h"

namespace resvault {

// Fills cmap (which should be fresh) from the text. Entries that do not
// parse are skipped; false only when the text maps nothing at all, names no
// code space and builds on no other CMap.
[[nodiscard]] bool ParseCMapText(const uint8_t* data, size_t length, CMapTD& cmap);

}  // namespace resvault
