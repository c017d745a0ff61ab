// libpng's entry points, opened on first need.
#pragma once

#include <png.h>

#include "dynload/entry_table.h"

// png_jmpbuf(png) is a macro over png_set_longjmp_fn: use
// *png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)), as the macro does.
#define DYNLOAD_LIBPNG_ENTRIES(X)      \
  X(png_create_write_struct)           \
  X(png_create_info_struct)            \
  X(png_destroy_write_struct)          \
  X(png_set_longjmp_fn)                \
  X(png_error)                         \
  X(png_longjmp)                       \
  X(png_get_io_ptr)                    \
  X(png_set_write_fn)                  \
  X(png_set_compression_level)         \
  X(png_set_IHDR)                      \
  X(png_set_PLTE)                      \
  X(png_set_tRNS)                      \
  X(png_set_pHYs)                      \
  X(png_set_sRGB)                      \
  X(png_write_info)                    \
  X(png_write_image)                   \
  X(png_write_end)                     \
  X(png_image_begin_read_from_memory)  \
  X(png_image_finish_read)             \
  X(png_image_write_to_memory)         \
  X(png_image_free)

namespace dynload {

struct LibPngEntries {
  DYNLOAD_LIBPNG_ENTRIES(DYNLOAD_ENTRY_FIELD)
};

// The table, filled on the first call; nullptr when libpng or any of its
// entries is missing (the caller then fails as for a failed write).
[[nodiscard]] const LibPngEntries* LibPng();

}  // namespace dynload
