// libxlsxwriter writes every part of a workbook, and every rich-text cell,
// into a scratch file from lxw_tmpfile and reads it back when it packs the
// zip. Its own lxw_tmpfile creates, unlinks and later evicts a real file
// each time, a few dozen per workbook, which showed as several per cent of
// a conversion in the kernel. The library reaches lxw_tmpfile through its
// PLT, and the executable exports this definition, so it is the one the
// library calls, opened on demand or linked: the parts stay in memory
// instead (moving to a scratch file only if one grows huge), and the zip
// entries' compressor sees each part as it is written (see zip_entries/).
#include <cstdio>

#include <stdio_ext.h>

#include <unistd.h>

#include <xlsxwriter/utility.h>

#include "MemoryFile.h"
#include "UnlinkedTempFile.h"
#include "zip_entries/WorkbookZipEntries.h"

namespace {

// Far above any part of a table workbook; bounds memory for a huge one.
constexpr std::size_t kMemoryBound = std::size_t{64} << 20;

}  // namespace

// Visible from the executable (the build hides symbols by default).
extern "C" __attribute__((visibility("default"))) FILE* lxw_tmpfile(char* tmpdir) {
  // A file opened while the zip is written is a part about to be packed.
  if (FILE* file = tabulon_tool::OpenMemoryFile(kMemoryBound, tmpdir, tabulon_tool::WatchWorkbookPart())) {
    // Used by the one thread that asked for it: stdio need not lock it for
    // every call (it would, the process having other threads by now).
    __fsetlocking(file, FSETLOCKING_BYCALLER);
    return file;
  }
  // A nameless scratch file, as the library's own way makes.
  const int fd = tabulon_tool::CreateUnlinkedTempFile(tmpdir);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) ::close(fd);
  return file;
}
