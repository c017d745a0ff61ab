// libxlsxwriter writes every part of a workbook, and every rich-text cell,
// into a scratch file from lxw_tmpfile and reads it back when it packs the
// zip. Its own lxw_tmpfile creates, unlinks and later evicts a real file
// each time, a few dozen per workbook, which showed as several per cent of
// a conversion in the kernel. The library reaches lxw_tmpfile through its
// PLT, so this definition in the executable is the one it calls: the parts
// stay in memory instead (moving to a scratch file only if one grows huge).
#include <cstdio>

#include <xlsxwriter/utility.h>
extern "C" {
#include <xlsxwriter/third_party/tmpfileplus.h>
}

#include "MemoryFile.h"

namespace {

// Far above any part of a table workbook; bounds memory for a huge one.
constexpr std::size_t kMemoryBound = std::size_t{64} << 20;

}  // namespace

// Visible from the executable (the build hides symbols by default).
extern "C" __attribute__((visibility("default"))) FILE* lxw_tmpfile(char* tmpdir) {
  if (FILE* file = tabulon_tool::OpenMemoryFile(kMemoryBound, tmpdir)) return file;
  // The library's own way.
  return tmpfileplus(tmpdir, nullptr, nullptr, 0);
}
