// The zip calls libxlsxwriter makes are the tool's own (see the .cpp); a
// scratch file opened while libxlsxwriter packs a workbook is likely its
// next part, and can be watched for the compressor to deflate early.
#ifndef TABULON_TOOLS_ZIP_ENTRIES_WORKBOOKZIPENTRIES_H
#define TABULON_TOOLS_ZIP_ENTRIES_WORKBOOKZIPENTRIES_H

#include <memory>

#include "memory_files/MemoryFile.h"

namespace tabulon_tool {

// An observer for a new scratch file, or nullptr when no workbook zip is
// being written (or nothing can be guessed yet).
[[nodiscard]] std::unique_ptr<MemoryFileObserver> WatchWorkbookPart();

}  // namespace tabulon_tool

#endif  // TABULON_TOOLS_ZIP_ENTRIES_WORKBOOKZIPENTRIES_H
