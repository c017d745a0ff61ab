// libxlsxwriter reaches minizip's zip calls through its PLT; the executable
// exports these definitions of them (as it does lxw_tmpfile), so they are
// the ones the library calls. A zip libxlsxwriter opens gets a
// ZipEntryCompressor, which deflates its parts on threads of its own; any
// other zip, and every call minizip makes to itself, goes to minizip as is.
#include <minizip/zip.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "WorkbookZipEntries.h"
#include "ZipEntryCompressor.h"

namespace {

using tabulon_tool::MinizipOwnCalls;
using tabulon_tool::ZipEntryArguments;
using tabulon_tool::ZipEntryCompressor;

// Parts waiting to be deflated, at most (a table workbook's are far smaller).
constexpr std::size_t kQueueBound = std::size_t{16} << 20;

struct OpenZips {
  std::mutex mutex;
  std::vector<std::pair<zipFile, std::unique_ptr<ZipEntryCompressor>>> zips;
};

OpenZips& Zips() {
  static OpenZips* zips = new OpenZips;  // never destroyed: a zip may close during exit
  return *zips;
}

ZipEntryCompressor* CompressorOf(zipFile file) {
  if (ZipEntryCompressor::PassingThrough()) return nullptr;
  OpenZips& open = Zips();
  std::lock_guard lock(open.mutex);
  for (auto& [zip, compressor] : open.zips) {
    if (zip == file) return compressor.get();
  }
  return nullptr;
}

std::unique_ptr<ZipEntryCompressor> TakeCompressorOf(zipFile file) {
  OpenZips& open = Zips();
  std::lock_guard lock(open.mutex);
  const auto found =
      std::find_if(open.zips.begin(), open.zips.end(), [&](const auto& zip) { return zip.first == file; });
  if (found == open.zips.end()) return nullptr;
  std::unique_ptr<ZipEntryCompressor> compressor = std::move(found->second);
  open.zips.erase(found);
  return compressor;
}

}  // namespace

namespace tabulon_tool {

std::unique_ptr<MemoryFileObserver> WatchWorkbookPart() {
  OpenZips& open = Zips();
  std::lock_guard lock(open.mutex);
  // Only while one zip is being written is it clear whose part this is.
  if (open.zips.size() != 1) return nullptr;
  return open.zips.front().second->WatchPart();
}

}  // namespace tabulon_tool

#define TABULON_EXPORTED extern "C" __attribute__((visibility("default")))

TABULON_EXPORTED zipFile zipOpen(const char* pathname, int append) {
  const auto* minizip = MinizipOwnCalls();
  if (minizip == nullptr) return nullptr;
  zipFile file = minizip->open(pathname, append);
  if (file == nullptr) return nullptr;
  try {
    if (auto compressor = ZipEntryCompressor::Start(file, *minizip, kQueueBound)) {
      OpenZips& open = Zips();
      std::lock_guard lock(open.mutex);
      open.zips.emplace_back(file, std::move(compressor));
    }
  } catch (const std::bad_alloc&) {
    // Not registered: minizip deflates this zip itself.
  }
  return file;
}

TABULON_EXPORTED int zipOpenNewFileInZip4_64(zipFile file, const char* filename, const zip_fileinfo* zipfi,
                                             const void* extrafield_local, uInt size_extrafield_local,
                                             const void* extrafield_global, uInt size_extrafield_global,
                                             const char* comment, int method, int level, int raw, int windowBits,
                                             int memLevel, int strategy, const char* password, uLong crcForCrypting,
                                             uLong versionMadeBy, uLong flagBase, int zip64) {
  if (ZipEntryCompressor* compressor = CompressorOf(file)) {
    return compressor->OpenEntry(ZipEntryArguments{filename, zipfi, extrafield_local, size_extrafield_local,
                                                   extrafield_global, size_extrafield_global, comment, method, level,
                                                   raw, windowBits, memLevel, strategy, password, crcForCrypting,
                                                   versionMadeBy, flagBase, zip64});
  }
  const auto* minizip = MinizipOwnCalls();
  if (minizip == nullptr) return ZIP_INTERNALERROR;
  return minizip->openEntry(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                            size_extrafield_global, comment, method, level, raw, windowBits, memLevel, strategy,
                            password, crcForCrypting, versionMadeBy, flagBase, zip64);
}

TABULON_EXPORTED int zipWriteInFileInZip(zipFile file, const void* buf, unsigned len) {
  if (ZipEntryCompressor* compressor = CompressorOf(file)) return compressor->Write(buf, len);
  const auto* minizip = MinizipOwnCalls();
  return minizip != nullptr ? minizip->write(file, buf, len) : ZIP_INTERNALERROR;
}

TABULON_EXPORTED int zipCloseFileInZip(zipFile file) {
  if (ZipEntryCompressor* compressor = CompressorOf(file)) return compressor->CloseEntry();
  const auto* minizip = MinizipOwnCalls();
  return minizip != nullptr ? minizip->closeEntry(file) : ZIP_INTERNALERROR;
}

TABULON_EXPORTED int zipClose(zipFile file, const char* global_comment) {
  const auto* minizip = MinizipOwnCalls();
  if (minizip == nullptr) return ZIP_INTERNALERROR;
  // Taken out of the list first: minizip closing an entry left open calls
  // zipCloseFileInZip, which must then reach minizip itself.
  int compressed = ZIP_OK;
  if (std::unique_ptr<ZipEntryCompressor> compressor = TakeCompressorOf(file)) compressed = compressor->Finish();
  const int closed = minizip->close(file, global_comment);
  return compressed != ZIP_OK ? compressed : closed;
}
