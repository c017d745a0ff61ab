// The memory stream against a real scratch file: the same operations must
// give the same results, bytes and positions, whether the contents are in
// memory, moved to disk part-way or on disk from the first write.
#include "memory_files/MemoryFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using tabulon_tool::OpenMemoryFile;

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

// A new empty folder, removed (with what is left in it) at the end.
class Folder {
 public:
  Folder() {
    std::string pattern = ::testing::TempDir() + "memfileXXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~Folder() {
    for (const std::string& name : Entries()) ::unlink((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& Path() const { return path_; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
      }
      ::closedir(dir);
    }
    return names;
  }
  // Descriptors of this process open on files that are (or were) here.
  int OpenDescriptors() const {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
      while (const dirent* entry = ::readdir(dir)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        if (std::string(target, static_cast<std::size_t>(length)).rfind(path_ + "/", 0) == 0) ++count;
      }
      ::closedir(dir);
    }
    return count;
  }

 private:
  std::string path_;
};

std::vector<unsigned char> Pattern(std::size_t size, unsigned seed) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + seed) % 251 + 1);
  return bytes;
}

std::vector<unsigned char> WholeContents(std::FILE* file) {
  std::vector<unsigned char> bytes;
  if (std::fseek(file, 0, SEEK_SET) != 0) return bytes;
  unsigned char chunk[1000];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  return bytes;
}

// Runs one seeded sequence of writes, reads, seeks, tells and flushes on
// both streams, comparing every result.
struct Coverage {
  int gapWrites = 0;      // a write starting past the end
  int refusedSeeks = 0;   // a seek to a negative position
  int shortReads = 0;     // a read that reached the end
};

void RunSameOperations(std::FILE* memory, std::FILE* real, unsigned seed, Coverage& seen) {
  std::mt19937 random(seed);
  auto pick = [&](long low, long high) { return std::uniform_int_distribution<long>(low, high)(random); };
  std::FILE* both[] = {memory, real};
  long size = 0;
  enum class Direction { kNone, kRead, kWrite } last = Direction::kNone;
  // stdio wants a flush or a seek between writing and reading, a seek
  // between reading and writing.
  auto turn = [&](Direction next) {
    if (last == Direction::kWrite && next == Direction::kRead) {
      ASSERT_EQ(std::fflush(memory), std::fflush(real));
    } else if (last == Direction::kRead && next == Direction::kWrite) {
      ASSERT_EQ(std::fseek(memory, 0, SEEK_CUR), std::fseek(real, 0, SEEK_CUR));
    }
    last = next;
  };
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const long position = std::ftell(real);
    switch (pick(0, 7)) {
      case 0:
      case 1: {  // writes, mostly small, some larger than stdio's buffer
        turn(Direction::kWrite);
        const auto count = static_cast<std::size_t>(pick(0, 9) == 0 ? pick(5000, 20000) : pick(1, 200));
        const std::vector<unsigned char> data = Pattern(count, static_cast<unsigned>(step));
        if (position > size) ++seen.gapWrites;
        ASSERT_EQ(std::fwrite(data.data(), 1, count, memory), std::fwrite(data.data(), 1, count, real));
        size = std::max(size, position + static_cast<long>(count));
        break;
      }
      case 2: {
        turn(Direction::kWrite);
        const int c = static_cast<int>(pick(0, 255));
        ASSERT_EQ(std::fputc(c, memory), std::fputc(c, real));
        size = std::max(size, position + 1);
        break;
      }
      case 3: {
        turn(Direction::kRead);
        const auto count = static_cast<std::size_t>(pick(0, 9) == 0 ? pick(5000, 20000) : pick(1, 300));
        std::vector<unsigned char> fromMemory(count), fromReal(count);
        const std::size_t got = std::fread(fromMemory.data(), 1, count, memory);
        ASSERT_EQ(got, std::fread(fromReal.data(), 1, count, real));
        ASSERT_EQ(fromMemory, fromReal);
        ASSERT_EQ(std::feof(memory) != 0, std::feof(real) != 0);
        if (got < count) ++seen.shortReads;
        break;
      }
      case 4:
      case 5: {
        const int whence = static_cast<int>(pick(0, 2));
        const long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? position : size;
        const long offset = pick(-base - 100, 3000);
        // glibc's buffered cookie streams (2.36) take a relative seek from
        // a stale position when it has to flush a write that landed in
        // read-ahead data first; libxlsxwriter never seeks that way, so
        // writes are flushed before a relative seek.
        if (whence == SEEK_CUR && last == Direction::kWrite) {
          ASSERT_EQ(std::fflush(memory), std::fflush(real));
        }
        errno = 0;
        const int fromMemory = std::fseek(memory, offset, whence);
        const int memoryError = errno;
        errno = 0;
        ASSERT_EQ(fromMemory, std::fseek(real, offset, whence));
        if (fromMemory != 0) {
          ASSERT_EQ(memoryError, errno);
          ++seen.refusedSeeks;
        }
        last = Direction::kNone;
        break;
      }
      case 6:
        ASSERT_EQ(std::fflush(memory), std::fflush(real));
        break;
      default:
        std::rewind(memory);
        std::rewind(real);
        last = Direction::kNone;
        break;
    }
    for (std::FILE* file : both) ASSERT_EQ(std::ferror(file), 0);
    ASSERT_EQ(std::ftell(memory), std::ftell(real));
  }
  ASSERT_EQ(WholeContents(memory), WholeContents(real));
}

TEST(MemoryFile, BehavesLikeARealScratchFile) {
  // In memory throughout; moved to disk part-way; on disk from the start.
  const std::size_t bounds[] = {std::size_t{1} << 30, 30000, 0};
  Coverage seen;
  for (const std::size_t bound : bounds) {
    for (const unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE("bound " + std::to_string(bound) + " seed " + std::to_string(seed));
      File memory(OpenMemoryFile(bound, nullptr));
      File real(std::tmpfile());
      ASSERT_TRUE(memory && real);
      RunSameOperations(memory.get(), real.get(), seed, seen);
    }
  }
  // The sequences reached the cases that differ from plain appending.
  EXPECT_GT(seen.gapWrites, 10);
  EXPECT_GT(seen.refusedSeeks, 10);
  EXPECT_GT(seen.shortReads, 10);
}

TEST(MemoryFile, MovesPastTheBoundIntoAnUnnamedFile) {
  Folder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::vector<unsigned char> data = Pattern(10000, 7);
  {
    File file(OpenMemoryFile(4096, folder.Path().c_str()));
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(data.data(), 1, 4000, file.get()), 4000u);
    ASSERT_EQ(std::fflush(file.get()), 0);
    EXPECT_EQ(folder.OpenDescriptors(), 0);
    ASSERT_EQ(std::fwrite(data.data() + 4000, 1, 6000, file.get()), 6000u);
    ASSERT_EQ(std::fflush(file.get()), 0);
    // On disk now, through a descriptor on a file with no name.
    EXPECT_EQ(folder.OpenDescriptors(), 1);
    EXPECT_TRUE(folder.Entries().empty());
    EXPECT_EQ(WholeContents(file.get()), data);
    // It goes on as a file: a write past the end leaves zeros before it.
    ASSERT_EQ(std::fseek(file.get(), 20000, SEEK_SET), 0);
    ASSERT_EQ(std::fputc('x', file.get()), 'x');
    std::vector<unsigned char> expected = data;
    expected.resize(20000, 0);
    expected.push_back('x');
    EXPECT_EQ(WholeContents(file.get()), expected);
  }
  EXPECT_EQ(folder.OpenDescriptors(), 0);
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(MemoryFile, ReportsAFailedMoveAsAWriteError) {
  const std::string missing = ::testing::TempDir() + "memfile-no-such-folder/inner";
  File file(OpenMemoryFile(4096, missing.c_str()));
  ASSERT_TRUE(file);
  const std::vector<unsigned char> data = Pattern(10000, 3);
  ASSERT_EQ(std::fwrite(data.data(), 1, 4000, file.get()), 4000u);
  ASSERT_EQ(std::fflush(file.get()), 0);
  std::fwrite(data.data() + 4000, 1, 6000, file.get());
  errno = 0;
  EXPECT_EQ(std::fflush(file.get()), EOF);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_NE(std::ferror(file.get()), 0);
}

}  // namespace
