#include "dynload/lcms2_entries.h"

#include <optional>

namespace dynload {
namespace {

// The header gives the version (2.x) but not the soname, which has stayed
// liblcms2.so.2 through every 2.x release.
static_assert(LCMS_VERSION / 1000 == 2, "another major version of Little CMS has another soname");
constexpr char kSoname[] = "liblcms2.so.2";

std::optional<Lcms2Entries> Open() {
  void* library = OpenLibrary(kSoname);
  if (library == nullptr) return std::nullopt;
  Lcms2Entries table;
  bool found = true;
  DYNLOAD_LCMS2_ENTRIES(DYNLOAD_FIND_ENTRY)
  if (!found) return std::nullopt;
  return table;
}

}  // namespace

const Lcms2Entries* Lcms2() {
  static const std::optional<Lcms2Entries> table = Open();
  return table.has_value() ? &*table : nullptr;
}

}  // namespace dynload
