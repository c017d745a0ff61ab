#include "dynload/lcms2_entries.h"

namespace dynload {
namespace {

// The header gives the version (2.x) but not the soname, which has stayed
// liblcms2.so.2 through every 2.x release.
static_assert(LCMS_VERSION / 1000 == 2, "another major version of Little CMS has another soname");
constexpr char kSoname[] = "liblcms2.so.2";

}  // namespace

// Little CMS calls most of its own functions through its symbol table, and
// shares no memory block and no stream with us: bound within itself it
// opens in about 40 % fewer instructions (340 to 207 thousand).
DYNLOAD_DEFINE_TABLE_OPENED_BY(Lcms2Entries, Lcms2, kSoname, DYNLOAD_LCMS2_ENTRIES, OpenLibraryBoundWithin)

}  // namespace dynload
