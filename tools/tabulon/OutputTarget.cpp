#include "OutputTarget.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr int kMaxLinks = 40;  // the kernel's own limit for a path

}  // namespace

OutputKind OutputKindOf(const struct stat* existing) {
  if (existing == nullptr) return OutputKind::kNewFile;
  if (S_ISREG(existing->st_mode)) return OutputKind::kReplaceFile;
  if (S_ISCHR(existing->st_mode) || S_ISFIFO(existing->st_mode)) return OutputKind::kStream;
  return OutputKind::kRefused;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool ResolveOutput(const std::string& output, OutputTarget& target, std::string& error) {
  if (output.empty() || output.back() == '/') {
    error = std::strerror(EISDIR);
    return false;
  }
  // A device or FIFO is opened by the name given: the links of /proc
  // (/dev/stdout to a pipe) name nothing that could be looked up.
  struct stat followed {};
  if (stat(output.c_str(), &followed) == 0 && OutputKindOf(&followed) == OutputKind::kStream) {
    target.path = output;
    target.kind = OutputKind::kStream;
    return true;
  }
  std::string path = output;
  for (int hop = 0;; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        error = std::strerror(errno);
        return false;
      }
      target.path = path;
      target.kind = OutputKind::kNewFile;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      target.path = path;
      target.kind = OutputKindOf(&info);
      // Permission bits only: set-user-ID, set-group-ID and sticky bits would
      // pass to a file now owned by whoever runs the conversion.
      target.mode = info.st_mode & 0777;
      if (target.kind == OutputKind::kRefused) {
        error = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file, character device or FIFO";
        return false;
      }
      return true;
    }
    if (hop == kMaxLinks) {
      error = std::strerror(ELOOP);
      return false;
    }
    std::vector<char> link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 2);
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<size_t>(length) >= link.size()) {
      error = length < 0 ? std::strerror(errno) : "the link changed while it was read";
      return false;
    }
    const std::string next(link.data(), static_cast<size_t>(length));
    if (next.empty()) {
      error = std::strerror(ENOENT);
      return false;
    }
    path = next[0] == '/' ? next : FolderOf(path) + next;
    if (path.back() == '/') {
      error = std::strerror(EISDIR);
      return false;
    }
  }
}
