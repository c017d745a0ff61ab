/*
 * Defines LibPng(), with the soname pasted together at compile time from png.h's version macros.
 */
#include "dynload/libpng_entries.h"

namespace dynload {
namespace {

constexpr char kSoname[] =
    "libpng" DYNLOAD_TEXT(PNG_LIBPNG_VER_DLLNUM) ".so." DYNLOAD_TEXT(PNG_LIBPNG_VER_SONUM);

}  // namespace

DYNLOAD_DEFINE_TABLE(LibPngEntries, LibPng, kSoname, DYNLOAD_LIBPNG_ENTRIES)

}  // namespace dynload
