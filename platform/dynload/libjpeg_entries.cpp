#include "dynload/libjpeg_entries.h"

namespace dynload {
namespace {

// libjpeg-turbo names its library after the interface it was built with:
// libjpeg.so.62 for the 6b one this code is written against.
static_assert(JPEG_LIB_VERSION == 62, "libjpeg-turbo with another interface has another soname");
constexpr char kSoname[] = "libjpeg.so." DYNLOAD_TEXT(JPEG_LIB_VERSION);

}  // namespace

DYNLOAD_DEFINE_TABLE(LibJpegEntries, LibJpeg, kSoname, DYNLOAD_LIBJPEG_ENTRIES)

}  // namespace dynload
