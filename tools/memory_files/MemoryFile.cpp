#include "MemoryFile.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "UnlinkedTempFile.h"

namespace tabulon_tool {

namespace {

constexpr std::int64_t kLargestOffset = std::numeric_limits<off64_t>::max();

// Writes all of data at offset; false with errno set when the descriptor
// takes less.
bool WriteAllAt(int fd, const unsigned char* data, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite64(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return true;
}

// One stream's contents and position; the stdio cookie.
class MemoryFile {
 public:
  MemoryFile(std::size_t memoryBound, const char* spillFolder, std::unique_ptr<MemoryFileObserver> observer)
      : memoryBound_(std::min<std::uint64_t>(memoryBound, kLargestOffset)),
        spillFolder_(spillFolder != nullptr ? spillFolder : ""),
        observer_(std::move(observer)) {}
  ~MemoryFile() {
    if (spillFd_ >= 0) ::close(spillFd_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Bytes taken (all of them unless the scratch file failed); 0 with errno
  // set on failure, as stdio wants.
  std::size_t Write(const unsigned char* data, std::size_t size) {
    if (size == 0) return 0;
    if (size > static_cast<std::uint64_t>(kLargestOffset - position_)) {
      errno = EFBIG;
      return 0;
    }
    const std::int64_t end = position_ + static_cast<std::int64_t>(size);
    if (spillFd_ < 0 && static_cast<std::uint64_t>(end) > memoryBound_ && !Spill()) return 0;
    if (spillFd_ >= 0) {
      if (!WriteAllAt(spillFd_, data, size, position_)) return 0;
    } else if (!WriteToMemory(data, size)) {
      errno = ENOMEM;
      return 0;
    }
    if (observer_) observer_->Wrote(static_cast<std::size_t>(position_), data, size);
    position_ = end;
    size_ = std::max(size_, end);
    return size;
  }

  // Bytes read, 0 at the end; -1 with errno set on failure.
  ssize_t Read(unsigned char* data, std::size_t size) {
    if (observer_) observer_->Reading();
    if (position_ >= size_) return 0;
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, static_cast<std::uint64_t>(size_ - position_)));
    std::size_t done = 0;
    if (spillFd_ < 0) {
      std::memcpy(data, bytes_.data() + position_, count);
      done = count;
    } else {
      while (done < count) {
        const ssize_t got = ::pread64(spillFd_, data + done, count - done, position_ + static_cast<std::int64_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;  // shortened behind our back
        done += static_cast<std::size_t>(got);
      }
    }
    position_ += static_cast<std::int64_t>(done);
    return static_cast<ssize_t>(done);
  }

  // Moves to offset from whence and answers the new position there; false
  // with errno set (and the position kept) when that is not a valid one.
  bool Seek(std::int64_t* offset, int whence) {
    if (observer_) observer_->Reading();
    std::int64_t base = 0;
    switch (whence) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        base = position_;
        break;
      case SEEK_END:
        base = size_;
        break;
      default:
        errno = EINVAL;
        return false;
    }
    if (*offset > 0 && base > kLargestOffset - *offset) {
      errno = EOVERFLOW;
      return false;
    }
    const std::int64_t target = base + *offset;
    if (target < 0) {
      errno = EINVAL;
      return false;
    }
    position_ = target;
    *offset = target;
    return true;
  }

 private:
  bool WriteToMemory(const unsigned char* data, std::size_t size) {
    try {
      const auto start = static_cast<std::size_t>(position_);
      const std::size_t end = start + size;
      if (end > bytes_.capacity()) {
        // Doubling, but never past the bound: the contents leave memory there.
        bytes_.reserve(static_cast<std::size_t>(
            std::min<std::uint64_t>(memoryBound_, std::max<std::uint64_t>(end, 2 * bytes_.capacity()))));
      }
      if (start > bytes_.size()) bytes_.resize(start);  // the gap reads as zeros
      const std::size_t overlap = std::min(size, bytes_.size() - start);
      std::memcpy(bytes_.data() + start, data, overlap);
      bytes_.insert(bytes_.end(), data + overlap, data + size);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    } catch (const std::length_error&) {
      return false;
    }
  }

  // Moves the contents into a scratch file; false with errno set (and the
  // contents still here) when that cannot be made or written.
  bool Spill() {
    const int fd = CreateUnlinkedTempFile(spillFolder_.c_str());
    if (fd < 0) return false;
    if (!WriteAllAt(fd, bytes_.data(), bytes_.size(), 0)) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    spillFd_ = fd;
    std::vector<unsigned char>().swap(bytes_);
    return true;
  }

  const std::uint64_t memoryBound_;
  const std::string spillFolder_;
  std::vector<unsigned char> bytes_;  // the contents until they spill
  int spillFd_ = -1;                  // the contents after
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  std::unique_ptr<MemoryFileObserver> observer_;
};

ssize_t ReadCookie(void* cookie, char* data, std::size_t size) noexcept {
  return static_cast<MemoryFile*>(cookie)->Read(reinterpret_cast<unsigned char*>(data), size);
}

ssize_t WriteCookie(void* cookie, const char* data, std::size_t size) noexcept {
  return static_cast<ssize_t>(
      static_cast<MemoryFile*>(cookie)->Write(reinterpret_cast<const unsigned char*>(data), size));
}

int SeekCookie(void* cookie, off64_t* offset, int whence) noexcept {
  std::int64_t target = *offset;
  if (!static_cast<MemoryFile*>(cookie)->Seek(&target, whence)) return -1;
  *offset = target;
  return 0;
}

int CloseCookie(void* cookie) noexcept {
  delete static_cast<MemoryFile*>(cookie);
  return 0;
}

}  // namespace

std::FILE* OpenMemoryFile(std::size_t memoryBound, const char* spillFolder,
                          std::unique_ptr<MemoryFileObserver> observer) {
  std::unique_ptr<MemoryFile> file;
  try {
    file = std::make_unique<MemoryFile>(memoryBound, spillFolder, std::move(observer));
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
  const cookie_io_functions_t functions{ReadCookie, WriteCookie, SeekCookie, CloseCookie};
  std::FILE* stream = ::fopencookie(file.get(), "w+b", functions);
  if (stream != nullptr) file.release();  // the stream owns it now
  return stream;
}

}  // namespace tabulon_tool
