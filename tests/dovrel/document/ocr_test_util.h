#pragma once
// Finding the stand-in OCR module from the document tests.

#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "document/ocr_extension.h"

namespace ocrtest {

// The stand-in module is built next to libdovrel.so, in the build's library
// folder. DOVREL_SCANLET_DIR overrides the folder.
inline std::string StandinFolder() {
  if (const char* dir = std::getenv("DOVREL_SCANLET_DIR"); dir != nullptr && dir[0] == '/') return dir;
  char* resolved = realpath(TABULON_LIBRARY_DIR, nullptr);
  if (resolved == nullptr) return {};
  std::string folder = resolved;
  std::free(resolved);
  return folder;
}

}  // namespace ocrtest
