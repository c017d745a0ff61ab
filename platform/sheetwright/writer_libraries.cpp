#include "sheetwright/writer_libraries.h"

#include <atomic>

#include "dynload/library_on_demand.h"

namespace sheetwright {

namespace {

#define SHEETWRIGHT_FIND_CALL(name) found = dynload::FindEntry(library, #name, calls.name) && found;

const XlsxWriterCalls* OpenXlsxWriter() {
  static XlsxWriterCalls calls;
  void* library = dynload::OpenLibrary(kXlsxWriterLibrary);
  if (library == nullptr) return nullptr;
  bool found = true;
  SHEETWRIGHT_XLSXWRITER_CALLS(SHEETWRIGHT_FIND_CALL)
  return found ? &calls : nullptr;
}

const MinizipCalls* OpenMinizip() {
  static MinizipCalls calls;
  void* library = dynload::OpenLibrary(kMinizipLibrary);
  if (library == nullptr) return nullptr;
  bool found = true;
  SHEETWRIGHT_MINIZIP_CALLS(SHEETWRIGHT_FIND_CALL)
  return found ? &calls : nullptr;
}

#undef SHEETWRIGHT_FIND_CALL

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
