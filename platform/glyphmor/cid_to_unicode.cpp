#include "glyphmor/cid_to_unicode.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace glyphmor {
namespace {

constexpr const char* kFolder = "/usr/share/poppler/cidToUnicode/";
// The collections have some tens of thousands of CIDs; CIDs are 16-bit.
constexpr size_t kMaxCids = 65536;
// Only these folder names are ever read.
constexpr const char* kCollections[] = {"Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1", "Adobe-Korea1"};

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Hexadecimal digit values; -1 for any other byte.
struct DigitTable {
  int8_t value[256];
  constexpr DigitTable() : value() {
    for (int c = 0; c < 256; ++c) {
      value[c] = static_cast<int8_t>((c >= '0' && c <= '9')   ? c - '0'
                                     : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                     : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                              : -1);
    }
  }
};
constexpr DigitTable kDigits;

// One hexadecimal value per line, the line number being the CID. Read in
// blocks: a character at a time through stdio costs a lock each.
std::unique_ptr<std::vector<uint32_t>> ReadTable(const char* collection) {
  std::string path = std::string(kFolder) + collection;
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return nullptr;
  auto table = std::make_unique<std::vector<uint32_t>>();
  table->reserve(kMaxCids / 2);
  uint32_t value = 0;
  int digits = 0;
  bool valid = true;
  auto endLine = [&]() {
    table->push_back(valid && value <= 0x10FFFF ? value : 0);
    value = 0;
    digits = 0;
    valid = true;
  };
  std::vector<unsigned char> block(1u << 16);
  while (table->size() < kMaxCids) {
    const size_t have = std::fread(block.data(), 1, block.size(), file.get());
    if (have == 0) {
      // The last line needs no line end.
      if (digits != 0 || !valid) endLine();
      break;
    }
    for (size_t i = 0; i < have && table->size() < kMaxCids; ++i) {
      const unsigned char c = block[i];
      if (c == '\n') {
        endLine();
        continue;
      }
      const int v = kDigits.value[c];
      if (v < 0) {
        if (c != '\r') valid = false;
        continue;
      }
      // More than six digits is no code point.
      if (++digits > 6) valid = false;
      else value = value << 4 | static_cast<uint32_t>(v);
    }
  }
  return table;
}

}  // namespace

const std::vector<uint32_t>* CidToUnicodeTable(const char* collection) {
  const char* known = nullptr;
  for (const char* name : kCollections)
    if (collection != nullptr && std::strcmp(name, collection) == 0) known = name;
  if (known == nullptr) return nullptr;
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<std::vector<uint32_t>>> tables;
  std::lock_guard<std::mutex> lock(mutex);
  auto found = tables.find(known);
  if (found != tables.end()) return found->second.get();
  std::unique_ptr<std::vector<uint32_t>> table = ReadTable(known);
  if (!table) return nullptr;  // tried again next time
  return tables.emplace(known, std::move(table)).first->second.get();
}

}  // namespace glyphmor
