/*
 * Loads predefined CMaps by name from a fixed folder, keeps them in a process-wide cache and
 * answers code-to-CID lookups through integer handles. A load checks the name table, then the
 * cache, then builds or parses the CMap and its chain of parents before entering it in the cache.
 * One mutex guards the cache and is held only around lookups and inserts, not while files are
 * read. Embedded CMaps go through the same parser and parent resolution, but are handed to the
 * caller and not cached.
 */
#include "resvault/resvault.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "resvault/cmap_parser.h"

namespace {

// Predefined CMaps and the character collection whose folder holds each.
struct PredefinedNameTD {
  const char* name;
  const char* collection;
};

// A null collection means no file is read: the Identity pair is built in code, and Unknown-Cmap is
// found by name but does not load.
constexpr PredefinedNameTD kPredefined[] = {
    {"83pv-RKSJ-H", "Adobe-Japan1"},   {"90ms-RKSJ-H", "Adobe-Japan1"},   {"90ms-RKSJ-V", "Adobe-Japan1"},
    {"90msp-RKSJ-H", "Adobe-Japan1"},  {"90msp-RKSJ-V", "Adobe-Japan1"},  {"90pv-RKSJ-H", "Adobe-Japan1"},
    {"Add-RKSJ-H", "Adobe-Japan1"},    {"Add-RKSJ-V", "Adobe-Japan1"},    {"B5pc-H", "Adobe-CNS1"},
    {"B5pc-V", "Adobe-CNS1"},          {"CNS-EUC-H", "Adobe-CNS1"},       {"CNS-EUC-V", "Adobe-CNS1"},
    {"ETen-B5-H", "Adobe-CNS1"},       {"ETen-B5-V", "Adobe-CNS1"},       {"ETenms-B5-H", "Adobe-CNS1"},
    {"ETenms-B5-V", "Adobe-CNS1"},     {"Ext-RKSJ-H", "Adobe-Japan1"},    {"Ext-RKSJ-V", "Adobe-Japan1"},
    {"EUC-H", "Adobe-Japan1"},         {"EUC-V", "Adobe-Japan1"},         {"GB-EUC-H", "Adobe-GB1"},
    {"GB-EUC-V", "Adobe-GB1"},         {"GBK-EUC-H", "Adobe-GB1"},        {"GBK-EUC-V", "Adobe-GB1"},
    {"GBpc-EUC-H", "Adobe-GB1"},       {"GBpc-EUC-V", "Adobe-GB1"},       {"GBKp-EUC-H", "Adobe-GB1"},
    {"GBKp-EUC-V", "Adobe-GB1"},       {"H", "Adobe-Japan1"},             {"Identity-H", nullptr},
    {"Identity-V", nullptr},           {"KSC-EUC-H", "Adobe-Korea1"},     {"KSC-EUC-V", "Adobe-Korea1"},
    {"KSCms-UHC-H", "Adobe-Korea1"},   {"KSCms-UHC-V", "Adobe-Korea1"},   {"KSCms-UHC-HW-H", "Adobe-Korea1"},
    {"KSCms-UHC-HW-V", "Adobe-Korea1"}, {"KSCpc-EUC-H", "Adobe-Korea1"},  {"UniCNS-UCS2-H", "Adobe-CNS1"},
    {"UniCNS-UCS2-V", "Adobe-CNS1"},   {"UniGB-UCS2-H", "Adobe-GB1"},     {"UniGB-UCS2-V", "Adobe-GB1"},
    {"UniJIS-UCS2-H", "Adobe-Japan1"}, {"UniJIS-UCS2-V", "Adobe-Japan1"}, {"UniJIS-UCS2-HW-H", "Adobe-Japan1"},
    {"UniJIS-UCS2-HW-V", "Adobe-Japan1"}, {"UniJIS-UTF16-H", "Adobe-Japan1"}, {"UniJIS-UTF16-V", "Adobe-Japan1"},
    {"UniKS-UCS2-H", "Adobe-Korea1"},  {"UniKS-UCS2-V", "Adobe-Korea1"},  {"Unknown-Cmap", nullptr},
    {"V", "Adobe-Japan1"},
    {"UniGB-UTF16-H", "Adobe-GB1"},    {"UniGB-UTF16-V", "Adobe-GB1"},    {"UniCNS-UTF16-H", "Adobe-CNS1"},
    {"UniCNS-UTF16-V", "Adobe-CNS1"},  {"UniKS-UTF16-H", "Adobe-Korea1"}, {"UniKS-UTF16-V", "Adobe-Korea1"},
};

constexpr const char* kCMapFolder = "/usr/share/poppler/cMap/";
// The largest predefined CMap is a few hundred kilobytes.
constexpr off_t kMaxCMapFileBytes = 8 << 20;
// How many CMaps a usecmap chain may pass through.
constexpr int kMaxUseCMapDepth = 8;

const PredefinedNameTD* FindPredefined(const char* name) {
  for (const PredefinedNameTD& row : kPredefined)
    if (std::strcmp(row.name, name) == 0) return &row;
  return nullptr;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct FdGuard {
    int fd;
    ~FdGuard() { ::close(fd); }
  } guard{fd};
  struct stat info {};
  // The checks are made on the open descriptor, so they describe the very file that is read. Only
  // a regular, non-empty file of at most 8 MiB passes, which bounds the resize below.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 || info.st_size > kMaxCMapFileBytes)
    return false;
  bytes.resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    // A read may return fewer bytes than asked, hence the loop. Zero means the file became shorter
    // after its size was taken, and counts as failure.
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::shared_ptr<const resvault::CMapTD> MakeIdentity(const char* name, int32_t writingMode) {
  auto cmap = std::make_shared<resvault::CMapTD>();
  cmap->name = name;
  cmap->registry = "Adobe";
  cmap->ordering = "Identity";
  cmap->writingMode = writingMode;
  cmap->identity = true;
  resvault::CodespaceRangeTD all;
  all.length = 2;
  // The low bytes stay zero, so the range spans 0000 to FFFF. No index is built, since
  // MatchCodespace answers for identity CMaps before it looks at ranges.
  all.high[0] = all.high[1] = 0xFF;
  cmap->codespace.push_back(all);
  return cmap;
}

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

// Loaded CMaps by name, and by handle (handle k is entry k - 1).
struct CacheTD {
  std::map<std::string, uint32_t> byName;
  // Entries are only appended, so a handle keeps naming the same CMap once given out.
  std::vector<std::shared_ptr<const resvault::CMapTD>> byHandle;
};

CacheTD& Cache() {
  static CacheTD cache;
  return cache;
}

std::shared_ptr<const resvault::CMapTD> LoadPredefined(const char* name, int depth);

uint32_t FindLoaded(const char* name) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  auto found = Cache().byName.find(name);
  return found == Cache().byName.end() ? 0 : found->second;
}

std::shared_ptr<const resvault::CMapTD> CMapByHandle(uint32_t handle) {
  std::lock_guard<std::mutex> lock(CacheMutex());
  const CacheTD& cache = Cache();
  if (handle == 0 || handle > cache.byHandle.size()) return nullptr;
  return cache.byHandle[handle - 1];
}

// Resolves the CMap a parsed one builds on; a name outside the table, or a
// chain deeper than the limit, leaves the CMap without it.
void ResolveParent(resvault::CMapTD& cmap, int depth) {
  // The CMap first asked for has depth 0 and its parent depth 1. At depth 8 the chain stops, and
  // that CMap is kept with its own entries only.
  if (cmap.useCMapName.empty() || depth >= kMaxUseCMapDepth) return;
  cmap.parent = LoadPredefined(cmap.useCMapName.c_str(), depth + 1);
  if (cmap.parent == nullptr) return;
  // Only empty fields are filled, so what the text names itself wins. The parent resolved its own
  // parent before it was returned, so values can pass down several levels.
  if (cmap.registry.empty()) cmap.registry = cmap.parent->registry;
  if (cmap.ordering.empty()) cmap.ordering = cmap.parent->ordering;
}

std::shared_ptr<const resvault::CMapTD> LoadPredefined(const char* name, int depth) {
  const PredefinedNameTD* row = FindPredefined(name);
  if (row == nullptr) return nullptr;
  if (uint32_t handle = FindLoaded(row->name)) return CMapByHandle(handle);
  std::shared_ptr<const resvault::CMapTD> loaded;
  if (std::strcmp(row->name, "Identity-H") == 0) {
    loaded = MakeIdentity(row->name, 0);
  } else if (std::strcmp(row->name, "Identity-V") == 0) {
    loaded = MakeIdentity(row->name, 1);
  } else if (row->collection != nullptr) {
    // The path is made from the table's own strings only.
    std::string path = std::string(kCMapFolder) + row->collection + "/" + row->name;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return nullptr;
    auto cmap = std::make_shared<resvault::CMapTD>();
    if (!resvault::ParseCMapText(bytes.data(), bytes.size(), *cmap)) return nullptr;
    // A file may build on itself; the depth limit ends such a chain.
    ResolveParent(*cmap, depth);
    if (cmap->name.empty()) cmap->name = row->name;
    loaded = std::move(cmap);
  }
  if (loaded == nullptr) return nullptr;
  // The lock is taken only now because std::mutex is not recursive, and ResolveParent above can
  // call back into this function, which locks it too.
  std::lock_guard<std::mutex> lock(CacheMutex());
  // Another caller may have loaded it meanwhile; the first one stays.
  CacheTD& cache = Cache();
  auto found = cache.byName.find(row->name);
  if (found != cache.byName.end()) return cache.byHandle[found->second - 1];
  cache.byHandle.push_back(loaded);
  // The size after the push is the handle: the first CMap gets 1 and sits at index 0, which leaves
  // 0 to mean not loaded.
  cache.byName.emplace(row->name, static_cast<uint32_t>(cache.byHandle.size()));
  return loaded;
}

}  // namespace

int Resvault_LoadCMap(const char* name, int32_t versionFlag, PredefinedCMapTD* block, int32_t option) {
  if (name == nullptr || block == nullptr) return 5001;
  std::shared_ptr<const resvault::CMapTD> cmap = LoadPredefined(name, 0);
  if (cmap == nullptr) return 1;
  // A successful load leaves its CMap in the cache, so this finds a handle other than 0.
  block->handle = FindLoaded(name);
  std::memset(block->registry, 0, sizeof block->registry);
  // The buffer was zeroed and the copy stops one byte short, so a long registry is cut but still
  // ends in a null byte.
  std::strncpy(block->registry, cmap->registry.c_str(), sizeof block->registry - 1);
  block->writingMode = cmap->writingMode;
  return 0;
}

const resvault::CMapTD* Resvault_CMapOf(uint32_t handle) {
  // Loaded CMaps stay in the cache for the life of the process.
  return CMapByHandle(handle).get();
}

uint32_t Resvault_CodeToCid(uint32_t handle, uint32_t code, int32_t codeLength) {
  const resvault::CMapTD* cmap = Resvault_CMapOf(handle);
  if (cmap == nullptr) return 0;
  // Without a length, the shortest that holds the number is taken: 0x41 gives 1, 0x8140 gives 2.
  // Leading zero bytes do not show in the number, so a two-byte 0041 needs length 2 passed in.
  if (codeLength == 0) codeLength = code > 0xFF ? (code > 0xFFFF ? (code > 0xFFFFFF ? 4 : 3) : 2) : 1;
  return resvault::MapCodeToCid(*cmap, code, codeLength);
}

int Resvault_ParseEmbeddedCMap(const uint8_t* data, size_t length, std::shared_ptr<const resvault::CMapTD>* out) {
  if (data == nullptr || out == nullptr) return 5001;
  auto cmap = std::make_shared<resvault::CMapTD>();
  // A failed parse returns before the output is written, so the caller's pointer keeps its value.
  if (!resvault::ParseCMapText(data, length, *cmap)) return 1;
  // Parents come from the predefined table; when none can be loaded, the embedded CMap is still
  // returned with its own entries.
  ResolveParent(*cmap, 0);
  *out = std::move(cmap);
  return 0;
}
