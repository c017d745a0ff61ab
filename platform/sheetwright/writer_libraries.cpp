#include "sheetwright/writer_libraries.h"

#include <atomic>

namespace sheetwright {

DYNLOAD_DEFINE_TABLE(XlsxWriterCalls, XlsxWriter, kXlsxWriterLibrary, SHEETWRIGHT_XLSXWRITER_CALLS)
DYNLOAD_DEFINE_TABLE(MinizipCalls, Minizip, kMinizipLibrary, SHEETWRIGHT_MINIZIP_CALLS)

dynload::BackgroundTask StartOpeningWriterLibraries() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return {};
  return dynload::BackgroundTask([] {
    (void)XlsxWriter();
    (void)Minizip();
  });
}

}  // namespace sheetwright
