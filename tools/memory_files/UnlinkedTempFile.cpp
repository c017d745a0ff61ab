#include "UnlinkedTempFile.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace tabulon_tool {

namespace {

const char* ChosenFolder(const char* folder) {
  if (folder != nullptr && folder[0] != '\0') return folder;
  const char* variable = std::getenv("TMPDIR");
  if (variable != nullptr && variable[0] != '\0') return variable;
  return "/tmp";
}

}  // namespace

int CreateUnlinkedTempFile(const char* folder) {
  const char* chosen = ChosenFolder(folder);
  // O_TMPFILE makes the file without ever giving it a name; O_EXCL keeps
  // it from being linked into the folder later.
  int fd = ::open(chosen, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Only a file system without unnamed files gets the named way.
  if (errno != EOPNOTSUPP && errno != EISDIR) return -1;
  std::string path;
  try {
    path = std::string(chosen) + "/tabulon-XXXXXX";
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return -1;
  }
  fd = ::mkostemp(path.data(), O_CLOEXEC);  // O_EXCL, mode 0600
  if (fd < 0) return -1;
  if (::unlink(path.c_str()) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace tabulon_tool
