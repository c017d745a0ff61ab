#pragma once
// A small EMF reader for the tests: checks a file's structure and lists its
// records as text, one line each, for stored listings.

#include <cstdint>
#include <string>
#include <vector>

namespace emfcheck {

struct EmfRecordView {
  uint32_t type = 0;
  uint32_t size = 0;
  size_t offset = 0;
};

struct EmfFile {
  std::vector<uint8_t> bytes;
  std::vector<EmfRecordView> records;
  uint32_t handles = 0;
  int32_t bounds[4] = {};
  int32_t frame[4] = {};
  std::u16string description;

  uint32_t U32(size_t at) const;
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  float F32(size_t at) const;
  size_t CountOf(uint32_t type) const;
};

// Empty when the bytes are a well-formed EMF: the signature; the header's
// byte and record counts equal the file's; every record size a multiple of 4
// inside the file; object handles within the header's count; EMR_EOF last
// and only last. Otherwise what is wrong.
std::string Parse(const std::vector<uint8_t>& bytes, EmfFile& out);

// One line per record: its name and the fields that matter.
std::string Listing(const EmfFile& file);

}  // namespace emfcheck
