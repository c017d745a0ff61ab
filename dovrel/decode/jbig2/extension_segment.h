#pragma once
// Extension segments (T.88 7.4.14): comments are walked and dropped; nothing
// of an extension reaches the page.

#include <cstdint>

#include "decode/jbig2/data_view.h"

namespace jbig2 {

struct CJbig2ExtensionInfo {
  uint32_t type = 0;  // the extension type word; 0 when the data is too short to hold one
  int pairs = 0;      // name and value pairs of a comment, the closing empty name not counted
};

// Reads the extension at the view's position, never past the view's end. A
// comment cut short by the end of its data ends there: a damaged comment
// costs nothing of the image.
CJbig2ExtensionInfo ReadExtension(CJbig2DataView& data);

}  // namespace jbig2
