#include "sheetwright/writer_libraries.h"

#include <atomic>


namespace sheetwright {

namespace {

const XlsxWriterCalls* OpenXlsxWriter() {
  static XlsxWriterCalls table;
  void* library = dynload::OpenLibrary(kXlsxWriterLibrary);
  if (library == nullptr) return nullptr;
  bool found = true;
  SHEETWRIGHT_XLSXWRITER_CALLS(DYNLOAD_FIND_ENTRY)
  return found ? &table : nullptr;
}

const MinizipCalls* OpenMinizip() {
  static MinizipCalls table;
  void* library = dynload::OpenLibrary(kMinizipLibrary);
  if (library == nullptr) return nullptr;
  bool found = true;
  SHEETWRIGHT_MINIZIP_CALLS(DYNLOAD_FIND_ENTRY)
  return found ? &table : nullptr;
}

}  // namespace

// Each table is made once; a caller arriving while the background thread
// opens its library waits here for it.
const XlsxWriterCalls* XlsxWriter() {
  static const XlsxWriterCalls* const calls = OpenXlsxWriter();
  return calls;
}

const MinizipCalls* Minizip() {
  static const MinizipCalls* const calls = OpenMinizip();
  return calls;
}

void StartOpeningWriterLibraries() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  dynload::RunInBackground([] {
    (void)XlsxWriter();
    (void)Minizip();
  });
}

}  // namespace sheetwright
