// libxlsxwriter packs a workbook by handing minizip each part it has just
// written and waiting while minizip deflates it: about an eighth of a whole
// conversion, on the thread that could meanwhile be writing the next part.
// A ZipEntryCompressor takes one zip's entries from that thread and deflates
// them on threads of its own, exactly as minizip would (same zlib settings,
// same input), the first of them writing the deflated bytes in order through
// minizip's raw entries with the CRC and size minizip would have found: the
// same zip, byte for byte, made beside the XML instead of after it.
//
// libxlsxwriter writes each part into a scratch file before it hands the
// part to minizip, so the threads are also told what a scratch file receives
// as it is written (WatchPart) and deflate it then, as a guess (the parts
// in turn on each thread, so small ones are deflated side by side); an entry
// whose bytes turn out to be exactly such a part's takes what was deflated
// for it, and any other is deflated as it comes.
#ifndef TABULON_TOOLS_ZIP_ENTRIES_ZIPENTRYCOMPRESSOR_H
#define TABULON_TOOLS_ZIP_ENTRIES_ZIPENTRYCOMPRESSOR_H

#include <minizip/zip.h>

#include <cstddef>
#include <memory>

#include "memory_files/MemoryFile.h"

namespace tabulon_tool {

// minizip's own definitions of the calls a compressor makes and takes.
struct MinizipEntryCalls {
  decltype(&::zipOpen) open = nullptr;
  decltype(&::zipOpenNewFileInZip4_64) openEntry = nullptr;
  decltype(&::zipWriteInFileInZip) write = nullptr;
  decltype(&::zipCloseFileInZip) closeEntry = nullptr;
  decltype(&::zipCloseFileInZipRaw64) closeRawEntry = nullptr;
  decltype(&::zipClose) close = nullptr;
};

// Found in the loaded minizip itself (not whatever the process exports
// under the same names); nullptr when minizip or a call cannot be found.
[[nodiscard]] const MinizipEntryCalls* MinizipOwnCalls();

// zipOpenNewFileInZip4_64's arguments, after the zip.
struct ZipEntryArguments {
  const char* filename;
  const zip_fileinfo* zipfi;
  const void* extrafieldLocal;
  uInt sizeExtrafieldLocal;
  const void* extrafieldGlobal;
  uInt sizeExtrafieldGlobal;
  const char* comment;
  int method;
  int level;
  int raw;
  int windowBits;
  int memLevel;
  int strategy;
  const char* password;
  uLong crcForCrypting;
  uLong versionMadeBy;
  uLong flagBase;
  int zip64;
};

class ZipEntryCompressor {
 public:
  // Starts the threads for `file`, opened by calls.open; nullptr when they
  // cannot be started. At most queueBound bytes wait for the threads (more
  // make the caller wait), so a huge part costs no more memory.
  [[nodiscard]] static std::unique_ptr<ZipEntryCompressor> Start(zipFile file, const MinizipEntryCalls& calls,
                                                                 std::size_t queueBound);
  ~ZipEntryCompressor();  // finishes, as Finish does
  ZipEntryCompressor(const ZipEntryCompressor&) = delete;
  ZipEntryCompressor& operator=(const ZipEntryCompressor&) = delete;

  // minizip's entry calls, with its answers. A failure on a thread is
  // answered by the next call (at the latest by Finish). Entries minizip
  // must treat otherwise (raw, encrypted, stored) are passed to it
  // directly once the threads have caught up.
  [[nodiscard]] int OpenEntry(const ZipEntryArguments& arguments);
  [[nodiscard]] int Write(const void* bytes, unsigned length);
  [[nodiscard]] int CloseEntry();

  // An observer for a scratch file about to be written, whose contents the
  // threads deflate as they come (with the latest entry's zlib settings,
  // minizip's usual ones before the first) in case an entry turns out to
  // hold them; nullptr while another part is still being written, or after
  // a failure.
  [[nodiscard]] std::unique_ptr<MemoryFileObserver> WatchPart();

  // Waits until every entry is written and stops the threads; ZIP_OK or the
  // first failure. The zip itself is left for the caller to close.
  [[nodiscard]] int Finish();

  // True while a compressor is calling minizip (on its thread always):
  // minizip calls some of its entry calls by name, and those must then
  // reach minizip itself.
  [[nodiscard]] static bool PassingThrough();

  class Worker;

 private:
  explicit ZipEntryCompressor(std::shared_ptr<Worker> worker);
  std::shared_ptr<Worker> worker_;  // scratch files' observers hold it weakly
};

}  // namespace tabulon_tool

#endif  // TABULON_TOOLS_ZIP_ENTRIES_ZIPENTRYCOMPRESSOR_H
