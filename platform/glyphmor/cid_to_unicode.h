#pragma once
// The Unicode values of the CIDs of an Adobe character collection, read
// once per process from poppler-data's cidToUnicode folder.

#include <cstdint>
#include <vector>

namespace glyphmor {

// One code point per CID (0 where the table has none). Null when the
// collection (a fixed folder name such as "Adobe-Japan1") cannot be read.
[[nodiscard]] const std::vector<uint32_t>* CidToUnicodeTable(const char* collection);

}  // namespace glyphmor
