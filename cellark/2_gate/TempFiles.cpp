// Temporary files of the converter (unit CUtility).
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "2_gate/CTempFileLog.h"
#include "2_gate/CUtility.h"

namespace {

// Bounds the loop in MakeTempFileName, which throws once this many creations in a row have failed.
constexpr int kCreateTries = 100;

thread_local CTempFileLog* g_currentLog = nullptr;
std::atomic<TempFileCreator> g_creator{nullptr};  // a test seam, set while converters may run

// An installed creator replaces mkstemps and must keep its contract: fill in the X's of the
// template in place and return an open descriptor, or a negative value on failure. The acquire
// load pairs with the release store in SetTempFileCreator.
int CreateExclusive(char* pathTemplate, int suffixLength) {
  if (const TempFileCreator creator = g_creator.load(std::memory_order_acquire)) return creator(pathTemplate, suffixLength);
  return mkstemps(pathTemplate, suffixLength);  // O_EXCL, mode 0600
}

bool IsDirectory(const char* path) {
  struct stat st {};
  return path != nullptr && path[0] != '\0' && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// TMPDIR counts only when it names an existing directory; unset, empty or stale values fall back
// to P_tmpdir.
std::string TempDirectory() {
  const char* env = getenv("TMPDIR");
  if (IsDirectory(env)) return env;
  return P_tmpdir;
}

}  // namespace

CTempFileLog::~CTempFileLog() { RemoveAll(); }

void CTempFileLog::Add(const std::string& path) { paths_.push_back(path); }

// Results of unlink are ignored, so a file already gone does not stop the rest. Clearing the list
// makes a second call, such as the destructor's, do nothing.
void CTempFileLog::RemoveAll() {
  for (const std::string& path : paths_) unlink(path.c_str());
  paths_.clear();
}

CTempFileLog* CTempFileLog::Current() { return g_currentLog; }

// Scopes nest by remembering the log they displace, so they must end in reverse order and on the
// thread that opened them.
CTempFileLog::Scope::Scope(CTempFileLog& log) : previous_(g_currentLog) { g_currentLog = &log; }

CTempFileLog::Scope::~Scope() { g_currentLog = previous_; }

void SetTempFileCreator(TempFileCreator creator) { g_creator.store(creator, std::memory_order_release); }

std::string TempFileNamePattern(const std::string& extension) {
  std::string dir = TempDirectory();
  // Drops one trailing slash: "/tmp/" with ".png" gives "/tmp/xlImageXXXXXX.png".
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir + "/xlImageXXXXXX" + extension;
}

std::string MakeTempFileName(const std::string& extension) {
  // The extension comes from the converter's own code; it must stay a suffix.
  if (extension.find('/') != std::string::npos || extension.find('\0') != std::string::npos) {
    GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_LIBRARY, "CUtility");
  }
  const std::string pattern = TempFileNamePattern(extension);
  for (int attempt = 0; attempt < kCreateTries; ++attempt) {
    // mkstemps overwrites the X's, so each attempt starts from a fresh copy of the pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = CreateExclusive(name.data(), static_cast<int>(extension.size()));
    if (fd < 0) continue;
    // The empty file stays on disk and holds the name until OpenTempFileForWriting opens it.
    close(fd);
    std::string path(name.data());
    if (CTempFileLog* log = CTempFileLog::Current()) log->Add(path);
    return path;
  }
  GRDX_THROW_IN(TABULON_NAMESPACE::GRDX_ERR_LIBRARY, "CUtility");
}

// Without O_CREAT the file must already exist, and O_NOFOLLOW refuses a symbolic link in its
// place. Returns -1 on failure; the caller closes the descriptor.
int OpenTempFileForWriting(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
}
