#include "sheetwright/save_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace sheetwright {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  bool Close() {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

// The temporary file beside the target, removed unless it was renamed.
// Where the file system allows, it has no name until its content is
// complete (O_TMPFILE), so a process stopped meanwhile, by a signal too,
// leaves nothing behind.
class TemporaryBeside {
 public:
  ~TemporaryBeside() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  bool Create(const std::string& folder) {
    folder_ = folder;
    const int anonymous = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (anonymous >= 0) {
      fd_ = std::make_unique<FileDescriptor>(anonymous);
      return true;
    }
    std::string pattern = folder + "/.sheetwright-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemp opens with O_CREAT | O_EXCL and mode 0600: never an existing
    // file, never through a symbolic link.
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return false;
    fd_ = std::make_unique<FileDescriptor>(fd);
    path_ = buffer.data();
    return true;
  }
  // Gives a nameless file its temporary name beside the target.
  bool Name() {
    if (!path_.empty()) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_->Get());
    std::random_device random;
    for (int attempt = 0; attempt < 64; ++attempt) {
      const std::string candidate = folder_ + "/.sheetwright-" + std::to_string(::getpid()) + "-" +
                                    std::to_string(random());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        path_ = candidate;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }
  int Fd() const { return fd_->Get(); }
  bool CloseFd() { return fd_->Close(); }
  const std::string& Path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  std::unique_ptr<FileDescriptor> fd_;
  std::string folder_;
  std::string path_;
};

mode_t CurrentUmask() {
  // Read without changing it: umask() would race with other threads.
  FILE* status = std::fopen("/proc/self/status", "re");
  mode_t mask = 022;
  if (status == nullptr) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::strncmp(line, "Umask:", 6) == 0) {
      mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8) & 0777);
      break;
    }
  }
  std::fclose(status);
  return mask;
}

[[nodiscard]] bool CopyInto(const std::string& source, int fd) {
  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (in.Get() < 0) return false;
  std::vector<char> buffer(1u << 16);
  for (;;) {
    const ssize_t got = ::read(in.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t wrote = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) return false;
      done += wrote;
    }
  }
}

// A name under which the open file can be opened again: reopened, it is
// the same file whatever becomes of its name in the folder meanwhile. Empty
// when /proc does not give one.
std::string DescriptorName(int fd) {
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  struct stat byName {};
  struct stat byFd {};
  if (::stat(name.c_str(), &byName) != 0 || ::fstat(fd, &byFd) != 0) return std::string();
  if (byName.st_dev != byFd.st_dev || byName.st_ino != byFd.st_ino) return std::string();
  return name;
}

// The folder scratch files go in.
std::string ScratchBase() {
  const char* base = TemporaryFolderVariable();
  return base != nullptr ? base : "/tmp";
}

}  // namespace

const char* TemporaryFolderVariable() {
  const char* value = std::getenv("TMPDIR");
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  // Only the plain files this writer put here; nothing is followed.
  if (DIR* dir = ::opendir(path_.c_str())) {
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
  }
  ::rmdir(path_.c_str());
}

int OpenNamelessScratch() { return ::open(ScratchBase().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }

ScratchFile::~ScratchFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScratchFile::Create(const std::string& name) {
  fd_ = OpenNamelessScratch();
  if (fd_ >= 0) {
    path_ = DescriptorName(fd_);
    if (!path_.empty()) return true;
    ::close(fd_);
    fd_ = -1;
  }
  if (!folder_.Create()) return false;
  path_ = folder_.File(name);
  return true;
}

bool ScratchFolder::Create() {
  std::string pattern = ScratchBase() + "/sheetwright-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) return false;
  path_ = buffer.data();
  return true;
}

IXWCpp::XWErr ReplaceFile(const char* target,
                          const std::function<IXWCpp::XWErr(const std::string& contentPath)>& produce) {
  if (target == nullptr || target[0] == '\0') return IXWCpp::XW_BAD_ARGUMENT;
  const std::string path(target);
  if (path.back() == '/') return IXWCpp::XW_BAD_ARGUMENT;  // names a folder
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return IXWCpp::XW_IO;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);

  TemporaryBeside temporary;
  if (!temporary.Create(folder)) return IXWCpp::XW_IO;
  // The content goes straight into the temporary through its descriptor's
  // name; without one, into a scratch file that is then copied.
  std::string content = DescriptorName(temporary.Fd());
  ScratchFolder scratch;
  const bool copied = content.empty();
  if (copied) {
    if (!scratch.Create()) return IXWCpp::XW_IO;
    content = scratch.File("workbook.xlsx");
  }
  if (IXWCpp::XWErr err = produce(content); err != IXWCpp::XW_OK) return err;

  if (copied && !CopyInto(content, temporary.Fd())) return IXWCpp::XW_IO;
  // On disk before the rename can publish it: after a crash the target is
  // the old file or the whole new one. The folder is not synced: a lost
  // rename leaves the old file, which is as good.
  if (::fdatasync(temporary.Fd()) != 0) return IXWCpp::XW_IO;
  if (::fchmod(temporary.Fd(), 0666 & ~CurrentUmask()) != 0) return IXWCpp::XW_IO;
  if (!temporary.Name()) return IXWCpp::XW_IO;
  if (!temporary.CloseFd()) return IXWCpp::XW_IO;
  if (::rename(temporary.Path().c_str(), path.c_str()) != 0) return IXWCpp::XW_IO;
  temporary.Release();
  return IXWCpp::XW_OK;
}

}  // namespace sheetwright
