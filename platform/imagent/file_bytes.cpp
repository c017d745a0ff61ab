/*
 * Reads and writes whole files with POSIX calls, looping because one read or write may move fewer
 * bytes than asked. A guard closes the descriptor on early returns, and calls interrupted by a
 * signal are repeated.
 */
#include "imagent/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace imagent {
namespace {

// Closes a descriptor on every way out.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  FdGuard file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return false;
  struct stat info {};
  // The check is made on the open descriptor, not the path, so it describes the very file being
  // read. Directories, pipes and devices are refused.
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size < 0 || uint64_t(info.st_size) > kMaxFileBytes) return false;
  out.assign(size_t(info.st_size), 0);
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::read(file.fd, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  out.resize(done);  // a file that shrank meanwhile is read as it is now
  return true;
}

int OpenForWriting(const std::string& path) {
  // O_NOFOLLOW covers the last path component only; links in parent directories are still
  // followed. The mode applies only when the file is created.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  FdGuard file{OpenForWriting(path)};
  if (file.fd < 0) return false;
  if (!WriteAll(file.fd, data, size)) return false;
  const int fd = file.fd;
  // The guard gives up the descriptor first, so it is not closed twice. Closing by hand lets an
  // error reported at close count as a failed write.
  file.fd = -1;
  return ::close(fd) == 0;
}

}  // namespace imagent
