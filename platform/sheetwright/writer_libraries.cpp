#include "sheetwright/writer_libraries.h"

namespace sheetwright {

namespace {

// libxlsxwriter takes MD5 from libcrypto, whose relocations, thousands of
// them, mostly name libcrypto's own functions. Opened ahead of libxlsxwriter
// and bound within itself, it costs each process about 2 million
// instructions less than bound through every library the process holds
// (about 3 % of converting a one-page table). On MD5's path it neither
// prints nor allocates, so its own stderr and allocator change nothing seen;
// libxlsxwriter itself, whose complaints go to the stderr the host silences,
// is bound as before. Where libxlsxwriter was built without libcrypto, this
// soname is not found and nothing is opened.
constexpr char kCryptoLibrary[] = "libcrypto.so.3";

}  // namespace

const XlsxWriterCalls* XlsxWriterTable();
DYNLOAD_DEFINE_TABLE(XlsxWriterCalls, XlsxWriterTable, kXlsxWriterLibrary, SHEETWRIGHT_XLSXWRITER_CALLS)

const XlsxWriterCalls* XlsxWriter() {
  static void* const crypto = dynload::OpenLibraryBoundWithin(kCryptoLibrary);
  (void)crypto;
  return XlsxWriterTable();
}

DYNLOAD_DEFINE_TABLE(MinizipCalls, Minizip, kMinizipLibrary, SHEETWRIGHT_MINIZIP_CALLS)

}  // namespace sheetwright
