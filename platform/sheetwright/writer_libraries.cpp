/*
 * Defines XlsxWriter() and Minizip() from the header's call lists, so adding a call there needs no
 * edit here.
 */
#include "sheetwright/writer_libraries.h"

namespace sheetwright {

DYNLOAD_DEFINE_TABLE(XlsxWriterCalls, XlsxWriter, kXlsxWriterLibrary, SHEETWRIGHT_XLSXWRITER_CALLS)
DYNLOAD_DEFINE_TABLE(MinizipCalls, Minizip, kMinizipLibrary, SHEETWRIGHT_MINIZIP_CALLS)

}  // namespace sheetwright
