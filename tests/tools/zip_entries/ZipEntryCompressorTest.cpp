// Entries deflated on the compressor's thread must make the zip minizip
// makes deflating them itself, byte for byte, and a failure must still be
// answered as one. The exported zip calls are linked into this executable
// as into the tool, so libxlsxwriter and minizip reach them here too.
#include <gtest/gtest.h>

#include <minizip/zip.h>
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "memory_files/MemoryFile.h"
#include "zip_entries/WorkbookZipEntries.h"
#include "zip_entries/ZipEntryCompressor.h"

namespace {

using tabulon_tool::MinizipEntryCalls;
using tabulon_tool::MinizipOwnCalls;
using tabulon_tool::ZipEntryArguments;
using tabulon_tool::ZipEntryCompressor;

std::string NewPath(const char* stem) {
  std::string pattern = ::testing::TempDir() + stem + "XXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Worksheet-like text, or bytes with no pattern (zlib tells them apart and
// minizip records which in the entry's attributes).
std::vector<unsigned char> Contents(std::size_t size, bool text, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    if (text) {
      const std::string cell = "<c r=\"B" + std::to_string(random() % 900) + "\" s=\"" + std::to_string(random() % 30) +
                               "\"><v>" + std::to_string(random() % 100000) + "</v></c>\n";
      bytes.insert(bytes.end(), cell.begin(), cell.end());
    } else {
      bytes.push_back(static_cast<unsigned char>(random()));
    }
  }
  bytes.resize(size);
  return bytes;
}

// What a scratch file watched for the compressor holds before the entry
// is written (as libxlsxwriter writes each part there first).
enum class Scratch {
  kNone,
  kSame,       // exactly the entry's bytes: the deflated guess is taken
  kDiffers,    // one byte differs halfway
  kLonger,     // the entry's bytes and more
  kRewritten,  // the entry's bytes, one of them written again after a seek
};

struct Entry {
  const char* name;
  std::size_t size;
  bool text;
  std::size_t chunk;  // bytes per write
  int method;
  int level;
  int raw;
  uLong internalAttributes;
  int zip64;
  Scratch scratch = Scratch::kNone;
};

// A scratch file filled as the entry's Scratch says, then read back.
std::FILE* WriteScratch(const Entry& e, const std::vector<unsigned char>& bytes) {
  std::FILE* file = tabulon_tool::OpenMemoryFile(std::size_t{1} << 26, nullptr, tabulon_tool::WatchWorkbookPart());
  if (file == nullptr) return nullptr;
  std::vector<unsigned char> part = bytes;
  if (e.scratch == Scratch::kDiffers && !part.empty()) part[part.size() / 2] ^= 0x20;
  if (e.scratch == Scratch::kLonger) part.push_back('\n');
  for (std::size_t at = 0; at < part.size(); at += 4096) {
    std::fwrite(part.data() + at, 1, std::min<std::size_t>(4096, part.size() - at), file);
  }
  if (e.scratch == Scratch::kRewritten && !part.empty()) {
    std::fseek(file, 0, SEEK_SET);
    std::fputc(part[0], file);
  }
  std::rewind(file);
  std::vector<unsigned char> back(part.size());
  EXPECT_EQ(std::fread(back.data(), 1, back.size(), file), back.size());
  return file;
}

// A zip's entry calls: minizip's own, or the compressor's in their place.
struct EntryCalls {
  virtual ~EntryCalls() = default;
  virtual int Open(zipFile file, const Entry& e, const zip_fileinfo& info) = 0;
  virtual int Write(zipFile file, const void* bytes, unsigned length) = 0;
  virtual int Close(zipFile file, const Entry& e, uLong crc) = 0;
};

struct Minizip : EntryCalls {
  const MinizipEntryCalls& m = *MinizipOwnCalls();
  int Open(zipFile file, const Entry& e, const zip_fileinfo& info) override {
    return m.openEntry(file, e.name, &info, nullptr, 0, nullptr, 0, nullptr, e.method, e.level, e.raw, -MAX_WBITS,
                       DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, e.zip64);
  }
  int Write(zipFile file, const void* bytes, unsigned length) override { return m.write(file, bytes, length); }
  int Close(zipFile file, const Entry& e, uLong crc) override {
    return e.raw != 0 ? m.closeRawEntry(file, e.size, crc) : m.closeEntry(file);
  }
};

struct Compressor : EntryCalls {
  ZipEntryCompressor& c;
  explicit Compressor(ZipEntryCompressor& compressor) : c(compressor) {}
  int Open(zipFile, const Entry& e, const zip_fileinfo& info) override {
    return c.OpenEntry(ZipEntryArguments{e.name, &info, nullptr, 0, nullptr, 0, nullptr, e.method, e.level, e.raw,
                                         -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, e.zip64});
  }
  int Write(zipFile, const void* bytes, unsigned length) override { return c.Write(bytes, length); }
  int Close(zipFile file, const Entry& e, uLong crc) override {
    // A raw entry is closed by minizip's raw close, after the thread caught up.
    return e.raw != 0 ? MinizipOwnCalls()->closeRawEntry(file, e.size, crc) : c.CloseEntry();
  }
};

// Writes the entries into file; the first failure, or ZIP_OK.
int WriteEntries(zipFile file, EntryCalls& calls, const std::vector<Entry>& entries) {
  std::uint32_t seed = 1;
  for (const Entry& e : entries) {
    const std::vector<unsigned char> bytes = Contents(e.size, e.text, seed++);
    zip_fileinfo info{};
    info.tmz_date.tm_year = 1980;
    info.internal_fa = e.internalAttributes;
    std::FILE* scratch = e.scratch != Scratch::kNone ? WriteScratch(e, bytes) : nullptr;
    struct Closer {
      std::FILE* file;
      ~Closer() {
        if (file != nullptr) std::fclose(file);
      }
    } closer{scratch};
    if (const int opened = calls.Open(file, e, info); opened != ZIP_OK) return opened;
    for (std::size_t at = 0; at < bytes.size(); at += e.chunk) {
      const auto length = static_cast<unsigned>(std::min(e.chunk, bytes.size() - at));
      if (const int wrote = calls.Write(file, bytes.data() + at, length); wrote != ZIP_OK) return wrote;
    }
    const uLong crc = crc32(0L, bytes.data(), static_cast<uInt>(bytes.size()));
    if (const int closed = calls.Close(file, e, crc); closed != ZIP_OK) return closed;
  }
  return ZIP_OK;
}

const std::vector<Entry>& Workbookish() {
  static const std::vector<Entry> entries = {
      {"[Content_Types].xml", 1167, true, 1167, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0},
      {"empty.xml", 0, true, 1, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0},
      {"xl/worksheets/sheet1.xml", 300000, true, 4096, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0},
      {"xl/media/image1.bin", 90000, false, 10000, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 4, 0},
      {"odd-chunks.xml", 150001, true, 7, Z_DEFLATED, 9, 0, 4, 0},
      {"fast.xml", 70000, true, 65536, Z_DEFLATED, 1, 0, 0, 1},
      {"big-writes.xml", 1 << 20, true, 1 << 20, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0},
      {"docProps/app.xml", 784, true, 100, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0},
  };
  return entries;
}

// The zip minizip makes of entries, deflating them itself.
std::vector<unsigned char> MinizipsZip(const std::vector<Entry>& entries) {
  const std::string path = NewPath("minizip");
  zipFile file = MinizipOwnCalls()->open(path.c_str(), APPEND_STATUS_CREATE);
  EXPECT_NE(file, nullptr);
  Minizip calls;
  EXPECT_EQ(WriteEntries(file, calls, entries), ZIP_OK);
  EXPECT_EQ(MinizipOwnCalls()->close(file, nullptr), ZIP_OK);
  return ReadAll(path);
}

TEST(ZipEntryCompressor, MakesTheZipMinizipMakes) {
  ASSERT_NE(MinizipOwnCalls(), nullptr);
  const std::vector<unsigned char> expected = MinizipsZip(Workbookish());
  // A queue far smaller than the parts, and one that holds them all.
  for (const std::size_t bound : {std::size_t{64} << 10, std::size_t{64} << 20}) {
    const std::string path = NewPath("compressed");
    zipFile file = MinizipOwnCalls()->open(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(file, nullptr);
    auto compressor = ZipEntryCompressor::Start(file, *MinizipOwnCalls(), bound);
    ASSERT_NE(compressor, nullptr);
    Compressor calls(*compressor);
    EXPECT_EQ(WriteEntries(file, calls, Workbookish()), ZIP_OK);
    EXPECT_EQ(compressor->Finish(), ZIP_OK);
    EXPECT_EQ(MinizipOwnCalls()->close(file, nullptr), ZIP_OK);
    EXPECT_EQ(ReadAll(path), expected) << "queue bound " << bound;
  }
}

TEST(ZipEntryCompressor, LeavesStoredAndRawEntriesToMinizip) {
  ASSERT_NE(MinizipOwnCalls(), nullptr);
  std::vector<Entry> entries = Workbookish();
  entries.insert(entries.begin() + 2, {"stored.bin", 5000, false, 999, 0, 0, 0, 0, 0});
  entries.insert(entries.begin() + 4, {"raw.bin", 3000, false, 3000, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 1, 0, 0});
  const std::vector<unsigned char> expected = MinizipsZip(entries);
  const std::string path = NewPath("mixed");
  zipFile file = MinizipOwnCalls()->open(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(file, nullptr);
  auto compressor = ZipEntryCompressor::Start(file, *MinizipOwnCalls(), std::size_t{1} << 20);
  ASSERT_NE(compressor, nullptr);
  Compressor calls(*compressor);
  EXPECT_EQ(WriteEntries(file, calls, entries), ZIP_OK);
  EXPECT_EQ(compressor->Finish(), ZIP_OK);
  EXPECT_EQ(MinizipOwnCalls()->close(file, nullptr), ZIP_OK);
  EXPECT_EQ(ReadAll(path), expected);
}

// Through the names the process exports, as libxlsxwriter calls them.
struct Exported : EntryCalls {
  int Open(zipFile file, const Entry& e, const zip_fileinfo& info) override {
    return zipOpenNewFileInZip4_64(file, e.name, &info, nullptr, 0, nullptr, 0, nullptr, e.method, e.level, e.raw,
                                   -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, e.zip64);
  }
  int Write(zipFile file, const void* bytes, unsigned length) override {
    return zipWriteInFileInZip(file, bytes, length);
  }
  int Close(zipFile file, const Entry&, uLong) override { return zipCloseFileInZip(file); }
};

TEST(ZipEntryCompressor, TheExportedCallsMakeTheSameZip) {
  ASSERT_NE(MinizipOwnCalls(), nullptr);
  const std::string path = NewPath("exported");
  zipFile file = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(file, nullptr);
  Exported calls;
  EXPECT_EQ(WriteEntries(file, calls, Workbookish()), ZIP_OK);
  EXPECT_EQ(zipClose(file, nullptr), ZIP_OK);
  EXPECT_EQ(ReadAll(path), MinizipsZip(Workbookish()));
}

TEST(ZipEntryCompressor, AnEntryTakesThePartDeflatedForItOnlyWhenItHoldsExactlyItsBytes) {
  ASSERT_NE(MinizipOwnCalls(), nullptr);
  const std::vector<Entry> entries = {
      {"[Content_Types].xml", 1167, true, 1167, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0, Scratch::kSame},
      {"xl/worksheets/sheet1.xml", 300000, true, 4096, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0, Scratch::kSame},
      {"differs.xml", 50000, true, 4096, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0, Scratch::kDiffers},
      {"longer.xml", 20000, true, 4096, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0, Scratch::kLonger},
      {"rewritten.xml", 20000, true, 4096, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0, Scratch::kRewritten},
      {"binary.bin", 30000, false, 999, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 4, 0, Scratch::kSame},
      {"level9.xml", 40000, true, 4096, Z_DEFLATED, 9, 0, 0, 0, Scratch::kSame},  // guessed at the default level
      {"again.xml", 40000, true, 4096, Z_DEFLATED, 9, 0, 0, 0, Scratch::kSame},   // and now at level 9
      {"unwatched.xml", 5000, true, 4096, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0, Scratch::kNone},
      {"empty.xml", 0, true, 1, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0, Scratch::kSame},
      {"docProps/app.xml", 784, true, 100, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, 0, 0, Scratch::kSame},
  };
  const std::string path = NewPath("guessed");
  zipFile file = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(file, nullptr);
  Exported calls;
  EXPECT_EQ(WriteEntries(file, calls, entries), ZIP_OK);
  EXPECT_EQ(zipClose(file, nullptr), ZIP_OK);
  EXPECT_EQ(ReadAll(path), MinizipsZip(entries));
}

TEST(ZipEntryCompressor, AFailedWriteIsAnsweredAsAFailure) {
  ASSERT_NE(MinizipOwnCalls(), nullptr);
  // Every write to /dev/full fails; the failure surfaces at a later call
  // or at the close at the latest, never as success.
  zipFile file = zipOpen("/dev/full", APPEND_STATUS_CREATE);
  ASSERT_NE(file, nullptr);
  Exported calls;
  const int written = WriteEntries(file, calls, Workbookish());
  const int closed = zipClose(file, nullptr);
  EXPECT_TRUE(written != ZIP_OK || closed != ZIP_OK);

  // And libxlsxwriter, calling the same names, says so.
  lxw_workbook* workbook = workbook_new("/dev/full");
  ASSERT_NE(workbook, nullptr);
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  for (int row = 0; row < 2000; ++row) worksheet_write_number(sheet, row, 0, row * 1.5, nullptr);
  EXPECT_NE(workbook_close(workbook), LXW_NO_ERROR);
}

}  // namespace
