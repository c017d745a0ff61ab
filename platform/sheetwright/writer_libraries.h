// The outside libraries Sheetwright writes with, libxlsxwriter and minizip,
// found once they are open. libxlsxwriter, with the libcrypto it brings in
// for MD5, is opened when a workbook is first written, on the thread that
// writes it. Not on a thread of its own begun with the document: a second
// thread, once started, leaves the C library's allocator and the shared
// counts locking for the rest of the process, which costs the reading of
// the pages more than the overlap saves.
#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <xlsxwriter.h>

#include "dynload/entry_table.h"

namespace sheetwright {

// Every libxlsxwriter call Sheetwright makes.
#define SHEETWRIGHT_XLSXWRITER_CALLS(X)                                                                   \
  X(workbook_new_opt) X(workbook_close) X(workbook_set_properties) X(workbook_add_worksheet)              \
  X(workbook_add_format) X(format_set_font_name) X(format_set_font_size) X(format_set_font_color)         \
  X(format_set_bold) X(format_set_italic) X(format_set_num_format) X(format_set_pattern)                  \
  X(format_set_bg_color) X(format_set_left) X(format_set_right) X(format_set_top) X(format_set_bottom)    \
  X(format_set_left_color) X(format_set_right_color) X(format_set_top_color) X(format_set_bottom_color)   \
  X(format_set_diag_type) X(format_set_diag_border) X(format_set_diag_color) X(format_set_align)          \
  X(worksheet_write_number) X(worksheet_write_string) X(worksheet_write_rich_string)                      \
  X(worksheet_write_blank) X(worksheet_merge_range) X(worksheet_insert_image_buffer_opt)                  \
  X(worksheet_set_column_pixels) X(worksheet_set_row) X(worksheet_set_paper) X(worksheet_set_landscape)   \
  X(worksheet_set_margins) X(worksheet_set_header) X(worksheet_set_footer) X(worksheet_set_h_pagebreaks)

// Every minizip call (the package step's, which reads libxlsxwriter's
// workbook back and writes it again with the parts it cannot make).
#define SHEETWRIGHT_MINIZIP_CALLS(X)                                                                 \
  X(unzOpen64) X(unzClose) X(unzGoToFirstFile) X(unzGoToNextFile) X(unzLocateFile)                   \
  X(unzGetCurrentFileInfo64) X(unzOpenCurrentFile) X(unzOpenCurrentFile2) X(unzReadCurrentFile)      \
  X(unzCloseCurrentFile) X(zipOpen64) X(zipClose) X(zipOpenNewFileInZip64) X(zipOpenNewFileInZip2_64) \
  X(zipWriteInFileInZip) X(zipCloseFileInZip) X(zipCloseFileInZipRaw64)

struct XlsxWriterCalls {
  SHEETWRIGHT_XLSXWRITER_CALLS(DYNLOAD_ENTRY_FIELD)
};
struct MinizipCalls {
  SHEETWRIGHT_MINIZIP_CALLS(DYNLOAD_ENTRY_FIELD)
};

// The libraries' sonames, as a linked program would name them.
inline constexpr const char kXlsxWriterLibrary[] = "libxlsxwriter.so." LXW_SOVERSION;
inline constexpr const char kMinizipLibrary[] = "libminizip.so.1";

// A library's calls, opening it on the first call; nullptr when the
// library or one of its calls cannot be found.
[[nodiscard]] const XlsxWriterCalls* XlsxWriter();
[[nodiscard]] const MinizipCalls* Minizip();

}  // namespace sheetwright
