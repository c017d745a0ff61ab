#include "sheetwright/xlsxwriter_calls.h"

#include <atomic>

#include "dynload/library_on_demand.h"

namespace sheetwright {

namespace {

const XlsxWriterCalls* OpenXlsxWriter() {
  static XlsxWriterCalls calls;
  void* library = dynload::OpenLibrary(kXlsxWriterLibrary);
  if (library == nullptr) return nullptr;
  bool found = true;
#define SHEETWRIGHT_XLSXWRITER_FIND(name) found = dynload::FindEntry(library, #name, calls.name) && found;
  SHEETWRIGHT_XLSXWRITER_CALLS(SHEETWRIGHT_XLSXWRITER_FIND)
#undef SHEETWRIGHT_XLSXWRITER_FIND
  return found ? &calls : nullptr;
}

}  // namespace

const XlsxWriterCalls* XlsxWriter() {
  // Made once; a caller arriving while the background thread opens the
  // library waits here for it.
  static const XlsxWriterCalls* const calls = OpenXlsxWriter();
  return calls;
}

void StartOpeningXlsxWriter() {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  dynload::RunInBackground([] { (void)XlsxWriter(); });
}

}  // namespace sheetwright
