// libxlsxwriter's entry points, found in the library once it is open. The
// library, with the libcrypto it brings in for MD5, takes longer to load and
// relocate than a small page takes to read, and a conversion needs it only
// when it writes the workbook at its end: it is opened on a thread of its
// own as soon as a document is begun, and waited for when one is written.
#pragma once

#include <xlsxwriter.h>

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

struct XlsxWriterCalls {
#define SHEETWRIGHT_XLSXWRITER_FIELD(name) decltype(&::name) name = nullptr;
  SHEETWRIGHT_XLSXWRITER_CALLS(SHEETWRIGHT_XLSXWRITER_FIELD)
#undef SHEETWRIGHT_XLSXWRITER_FIELD
};

// The library's soname, as a linked program would name it.
inline constexpr const char kXlsxWriterLibrary[] = "libxlsxwriter.so." LXW_SOVERSION;

// Starts opening the library in the background unless that was started.
void StartOpeningXlsxWriter();

// The calls, opening the library here or waiting for the opening under way;
// nullptr when the library or one of its calls cannot be found.
[[nodiscard]] const XlsxWriterCalls* XlsxWriter();

}  // namespace sheetwright
