#include "dynload/lcms2_entries.h"

namespace dynload {
namespace {

// The header gives the version (2.x) but not the soname, which has stayed
// liblcms2.so.2 through every 2.x release.
static_assert(LCMS_VERSION / 1000 == 2, "another major version of Little CMS has another soname");
constexpr char kSoname[] = "liblcms2.so.2";

}  // namespace

DYNLOAD_DEFINE_TABLE(Lcms2Entries, Lcms2, kSoname, DYNLOAD_LCMS2_ENTRIES)

}  // namespace dynload
