// A whole conversion: the input is a PDF (optionally led by a settings file)
// converted from memory through the exported converter into a workbook.
// Everything the conversion writes (the workbook, its scratch files, the
// converter's picture files, the settings file given to it) goes into one
// private temporary folder made for the process, emptied after each input
// and removed at exit; nothing else is written.
//
// Input: "TBS1", a 32-bit little-endian length and that many bytes of a
// settings file, then the PDF; without the "TBS1" lead the whole input is
// the PDF and no settings file is given. The option bits follow the input's
// size, so a mutation that changes the size tries other options.

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <cellark/CGRDXConverter.h>

#include "fuzz_targets.h"

namespace fuzz_convert {

// Pages converted per input at most.
constexpr int kMaxPages = 3;
constexpr size_t kMaxSettingsSize = 64 * 1024;
const char kSettingsLead[4] = {'T', 'B', 'S', '1'};
// Option bits of GRDX_ConvertToExcel: continued tables, all paths, page
// breaks, cell layout, text boxes.
const int kOptionSets[] = {0x2, 0x0, 0x2 | 0x4, 0x2 | 0x10, 0x20, 0x2 | 0x100, 0x4 | 0x20 | 0x100, 0x2 | 0x10 | 0x20};
const char* const kPasswords[] = {"user", "owner", "test", "asdfzxcv", "view", "master", "userpass"};

// The folder's name for its removal at exit: the static string of Folder()
// is destroyed before a handler registered while it was being made runs.
char removedAtExit[4096];

// The private folder, made on first use; TMPDIR points the converter's and
// the writer's temporary files into it.
const std::string& Folder() {
  static const std::string folder = [] {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/tabulon-fuzz-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
      std::perror("convert harness: no private temporary folder");
      std::abort();
    }
    std::string made(name.data());
    setenv("TMPDIR", made.c_str(), 1);
    if (made.size() < sizeof removedAtExit) {
      made.copy(removedAtExit, made.size());
      std::atexit([] { rmdir(removedAtExit); });
    }
    return made;
  }();
  return folder;
}

// Removes every file the input left in the folder (it holds no folders).
void EmptyFolder() {
  DIR* dir = opendir(Folder().c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
  }
  closedir(dir);
  for (const std::string& name : names) unlink((Folder() + "/" + name).c_str());
}

struct FolderEmptier {
  ~FolderEmptier() { EmptyFolder(); }
};

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

void Convert(const std::string& pdf, const std::string& settingsPath, int options) {
  using namespace TABULON_NAMESPACE;
  std::istringstream source(pdf);
  CGRDXConverter converter;
  PWDTYPE pwd = PWD_NONE;
  if (converter.GRDX_OpenPDFFile(source, pwd, 0, nullptr) != GRDX_OK) return;
  if (pwd == PWD_REQUIRED) {
    GRDXErr answer = converter.GRDX_SetPDFPassword(pwd, "");
    for (const char* password : kPasswords) {
      if (answer == GRDX_OK) break;
      answer = converter.GRDX_SetPDFPassword(pwd, password);
    }
    if (answer != GRDX_OK) return;
  }
  int count = 0;
  if (converter.GRDX_GetPDFPageCount(count) != GRDX_OK) return;
  if (count > kMaxPages) {
    std::vector<int> pages = {1, kMaxPages};
    converter.GRDX_SetConvertPage(pages, OPT_PAGE_RANGE);
  }
  const std::string output = Folder() + "/out.xlsx";
  converter.GRDX_ConvertToExcel(options, output.c_str(), settingsPath.c_str());
  converter.GRDX_ClosePDFFile();
}

}  // namespace fuzz_convert

int FuzzConvertOne(const uint8_t* data, size_t size) {
  using namespace fuzz_convert;
  if (size > kFuzzMaxInputSize) return 0;
  FuzzOutputLimit limit;
  FolderEmptier emptier;
  std::string pdf(reinterpret_cast<const char*>(data), size);
  std::string settingsPath;
  if (size >= 8 && std::memcmp(data, kSettingsLead, 4) == 0) {
    const uint32_t wanted = data[4] | (data[5] << 8) | (data[6] << 16) | (static_cast<uint32_t>(data[7]) << 24);
    const size_t length = std::min<size_t>({wanted, kMaxSettingsSize, size - 8});
    settingsPath = Folder() + "/settings.bin";
    if (!WriteFile(settingsPath, pdf.substr(8, length))) return 0;
    pdf = pdf.substr(8 + length);
  }
  Convert(pdf, settingsPath, kOptionSets[size % 8]);
  return 0;
}
