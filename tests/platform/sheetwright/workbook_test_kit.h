// Files, folders and the Python reader for the writer's workbook tests.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/child_limits.h"

namespace sheetwright_test {

// A fresh folder for one test, removed at the end unless
// SHEETWRIGHT_KEEP_DIR names a folder to leave the workbooks in.
class TestFolder {
 public:
  TestFolder() {
    const char* keep = std::getenv("SHEETWRIGHT_KEEP_DIR");
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(keep != nullptr ? keep : (base != nullptr && *base ? base : "/tmp")) +
                          "/sheetwright-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
    keep_ = keep != nullptr;
  }
  ~TestFolder() {
    std::error_code ignored;
    if (!path_.empty() && !keep_) std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool keep_ = false;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  return names;
}

inline std::size_t CountOf(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) ++count;
  return count;
}

// Runs a program with an argument list (no shell); answers its exit status,
// or -1 when it did not exit normally.
inline int RunProgram(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    testkit::LimitChildCpu();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline constexpr const char* kPython = "/usr/bin/python3";


inline std::string CheckScript() {
  return std::string(TABULON_SOURCE_DIR) + "/tests/platform/sheetwright/check_workbook.py";
}

// Runs one named check of check_workbook.py on a workbook: 0 when it held.
inline int RunWorkbookCheck(const std::string& check, const std::string& workbook) {
  return RunProgram({kPython, CheckScript(), check, workbook});
}

// A 2 x 2 RGB PNG.
inline std::string TinyPng() {
  static const unsigned char bytes[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
      0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49,
      0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff, 0x81, 0x24, 0x00, 0x1c, 0xf1,
      0x03, 0xfd, 0x2d, 0x12, 0x66, 0xbb, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// An EMF of its header and end records only.
inline std::string TinyEmf() {
  std::string out;
  auto u32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto u16 = [&out](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
  };
  u32(1);   // header record
  u32(88);  // its size
  u32(0); u32(0); u32(99); u32(99);         // bounds, device units
  u32(0); u32(0); u32(2540); u32(2540);     // frame, 0.01 mm
  u32(0x464D4520);                          // " EMF"
  u32(0x10000);                             // version
  u32(108);                                 // file size
  u32(2);                                   // records
  u16(1); u16(0);                           // handles, reserved
  u32(0); u32(0); u32(0);                   // description, palette
  u32(1024); u32(768);                      // device pixels
  u32(320); u32(240);                       // device millimetres
  u32(14); u32(20); u32(0); u32(16); u32(20);  // end record
  return out;
}

}  // namespace sheetwright_test
