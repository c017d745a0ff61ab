#include "dynload/libjpeg_entries.h"

#include <optional>

namespace dynload {
namespace {

// libjpeg-turbo names its library after the interface it was built with:
// libjpeg.so.62 for the 6b one this code is written against.
static_assert(JPEG_LIB_VERSION == 62, "libjpeg-turbo with another interface has another soname");
constexpr char kSoname[] = "libjpeg.so." DYNLOAD_TEXT(JPEG_LIB_VERSION);

std::optional<LibJpegEntries> Open() {
  void* library = OpenLibrary(kSoname);
  if (library == nullptr) return std::nullopt;
  LibJpegEntries table;
  bool found = true;
  DYNLOAD_LIBJPEG_ENTRIES(DYNLOAD_FIND_ENTRY)
  if (!found) return std::nullopt;
  return table;
}

}  // namespace

const LibJpegEntries* LibJpeg() {
  static const std::optional<LibJpegEntries> table = Open();
  return table.has_value() ? &*table : nullptr;
}

}  // namespace dynload
