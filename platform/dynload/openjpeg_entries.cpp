#include "dynload/openjpeg_entries.h"

#include <opj_config.h>

namespace dynload {
namespace {

// The header gives the release (2.x) but not the soname, which has been
// libopenjp2.so.7 since 2.0.
static_assert(OPJ_VERSION_MAJOR == 2, "another major version of OpenJPEG has another soname");
constexpr char kSoname[] = "libopenjp2.so.7";

}  // namespace

DYNLOAD_DEFINE_TABLE(OpenJpegEntries, OpenJpeg, kSoname, DYNLOAD_OPENJPEG_ENTRIES)

}  // namespace dynload
