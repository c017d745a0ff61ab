#include "dynload/openjpeg_entries.h"

#include <opj_config.h>

#include <optional>

namespace dynload {
namespace {

// The header gives the release (2.x) but not the soname, which has been
// libopenjp2.so.7 since 2.0.
static_assert(OPJ_VERSION_MAJOR == 2, "another major version of OpenJPEG has another soname");
constexpr char kSoname[] = "libopenjp2.so.7";

std::optional<OpenJpegEntries> Open() {
  void* library = OpenLibrary(kSoname);
  if (library == nullptr) return std::nullopt;
  OpenJpegEntries table;
  bool found = true;
  DYNLOAD_OPENJPEG_ENTRIES(DYNLOAD_FIND_ENTRY)
  if (!found) return std::nullopt;
  return table;
}

}  // namespace

const OpenJpegEntries* OpenJpeg() {
  static const std::optional<OpenJpegEntries> table = Open();
  return table.has_value() ? &*table : nullptr;
}

}  // namespace dynload
