#pragma once
// Writes converter settings files for tests: a 272-byte head, then records
// of {int32 type, int32 length, payload}, little-endian, coordinates in
// twips.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace settings {

class Writer {
 public:
  Writer() : bytes_(272, '\0') {}

  Writer& Int(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  // A UTF-16 field of exactly `units` units, zero-padded.
  Writer& Units(const std::u16string& s, size_t units) {
    for (size_t i = 0; i < units; ++i) {
      const char16_t c = i < s.size() ? s[i] : u'\0';
      bytes_.push_back(static_cast<char>(c & 0xFF));
      bytes_.push_back(static_cast<char>(c >> 8));
    }
    return *this;
  }
  Writer& Raw(const std::string& b) {
    bytes_ += b;
    return *this;
  }

  // A user table region (type 3); length 24 unless stated.
  Writer& Region(int32_t page, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t textFlag,
                 int32_t length = 24) {
    Int(3).Int(length).Int(page).Int(x1).Int(y1).Int(x2).Int(y2).Int(textFlag);
    return *this;
  }
  // A record of another type with `length` payload bytes of 0xAB.
  Writer& Other(int32_t type, int32_t length, size_t payloadBytes) {
    Int(type).Int(length);
    bytes_.append(payloadBytes, '\xAB');
    return *this;
  }

  struct Area {
    int32_t used = 0, first = 0, second = 0, third = 0, fourth = 0;
  };
  struct HeaderDef {
    int32_t code = 0;
    std::u16string name;
    int32_t firstPage = 0, lastPage = 0;
    // Used unless a test says otherwise: a definition without it is refused.
    Area area1{1, 0, 20000, 0, 20000};
    int32_t flagA = 0, valueA = 0, flagB = 0, valueB = 0;
    Area area2, area3;
    std::vector<int32_t> columns;  // twips
    std::optional<int32_t> columnCount;  // the count written, else columns.size()
    int32_t continueTables = 0, area2Test = 1, area3Test = 1, options = 0;
    std::vector<std::u16string> strings;
    std::optional<int32_t> stringCount;  // else strings.size()
  };
  Writer& Header(const HeaderDef& d) {
    Int(4).Int(0);  // the length is not read
    Int(d.code).Units(d.name, 32).Int(d.firstPage).Int(d.lastPage);
    AreaOf(d.area1);
    Int(d.flagA).Int(d.valueA).Int(d.flagB).Int(d.valueB);
    AreaOf(d.area2);
    AreaOf(d.area3);
    Int(d.columnCount.value_or(static_cast<int32_t>(d.columns.size())));
    for (int32_t c : d.columns) Int(c);
    Int(d.continueTables).Int(d.area2Test).Int(d.area3Test).Int(d.options);
    Int(d.stringCount.value_or(static_cast<int32_t>(d.strings.size())));
    for (const std::u16string& s : d.strings) Units(s, 32);
    return *this;
  }

  const std::string& Bytes() const { return bytes_; }
  void Save(const std::string& path) const {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  }

 private:
  void AreaOf(const Area& a) { Int(a.used).Int(a.first).Int(a.second).Int(a.third).Int(a.fourth); }
  std::string bytes_;
};

}  // namespace settings
