// OpenJPEG's entry points, opened on first need.
#pragma once

#include <openjpeg.h>

#include "dynload/entry_table.h"

#define DYNLOAD_OPENJPEG_ENTRIES(X)        \
  X(opj_stream_create)                     \
  X(opj_stream_destroy)                    \
  X(opj_stream_set_user_data)              \
  X(opj_stream_set_user_data_length)       \
  X(opj_stream_set_read_function)          \
  X(opj_stream_set_write_function)         \
  X(opj_stream_set_skip_function)          \
  X(opj_stream_set_seek_function)          \
  X(opj_create_decompress)                 \
  X(opj_create_compress)                   \
  X(opj_destroy_codec)                     \
  X(opj_set_info_handler)                  \
  X(opj_set_warning_handler)               \
  X(opj_set_error_handler)                 \
  X(opj_set_default_decoder_parameters)    \
  X(opj_setup_decoder)                     \
  X(opj_read_header)                       \
  X(opj_set_decode_area)                   \
  X(opj_decode)                            \
  X(opj_end_decompress)                    \
  X(opj_image_create)                      \
  X(opj_image_destroy)                     \
  X(opj_set_default_encoder_parameters)    \
  X(opj_setup_encoder)                     \
  X(opj_start_compress)                    \
  X(opj_encode)                            \
  X(opj_end_compress)

namespace dynload {

struct OpenJpegEntries {
  DYNLOAD_OPENJPEG_ENTRIES(DYNLOAD_ENTRY_FIELD)
};

// The table, filled on the first call; nullptr when OpenJPEG or any of its
// entries is missing (the caller then fails as for a damaged image).
[[nodiscard]] const OpenJpegEntries* OpenJpeg();

}  // namespace dynload
