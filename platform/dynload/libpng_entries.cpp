#include "dynload/libpng_entries.h"

#include <optional>

namespace dynload {
namespace {

constexpr char kSoname[] =
    "libpng" DYNLOAD_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." DYNLOAD_TEXT(PNG_LIBPNG_VER_SONUM);

std::optional<LibPngEntries> Open() {
  void* library = OpenLibrary(kSoname);
  if (library == nullptr) return std::nullopt;
  LibPngEntries table;
  bool found = true;
  DYNLOAD_LIBPNG_ENTRIES(DYNLOAD_FIND_ENTRY)
  if (!found) return std::nullopt;
  return table;
}

}  // namespace

const LibPngEntries* LibPng() {
  static const std::optional<LibPngEntries> table = Open();
  return table.has_value() ? &*table : nullptr;
}

}  // namespace dynload
