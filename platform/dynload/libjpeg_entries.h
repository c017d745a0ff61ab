// libjpeg's entry points, opened on first need.
#pragma once

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "dynload/entry_table.h"

// jpeg_create_compress and jpeg_create_decompress are macros over
// jpeg_CreateCompress and jpeg_CreateDecompress: call those with
// JPEG_LIB_VERSION and the structure's size, as the macros do.
#define DYNLOAD_LIBJPEG_ENTRIES(X) \
  X(jpeg_std_error)                \
  X(jpeg_CreateDecompress)         \
  X(jpeg_CreateCompress)           \
  X(jpeg_destroy_decompress)       \
  X(jpeg_destroy_compress)         \
  X(jpeg_mem_src)                  \
  X(jpeg_mem_dest)                 \
  X(jpeg_resync_to_restart)        \
  X(jpeg_read_header)              \
  X(jpeg_calc_output_dimensions)   \
  X(jpeg_start_decompress)         \
  X(jpeg_read_scanlines)           \
  X(jpeg_finish_decompress)        \
  X(jpeg_set_defaults)             \
  X(jpeg_set_colorspace)           \
  X(jpeg_set_quality)              \
  X(jpeg_simple_progression)       \
  X(jpeg_start_compress)           \
  X(jpeg_write_scanlines)          \
  X(jpeg_finish_compress)

namespace dynload {

struct LibJpegEntries {
  DYNLOAD_LIBJPEG_ENTRIES(DYNLOAD_ENTRY_FIELD)
};

// The table, filled on the first call; nullptr when libjpeg or any of its
// entries is missing (the caller then fails as for a damaged image).
[[nodiscard]] const LibJpegEntries* LibJpeg();

}  // namespace dynload
