/*
 * Fills a table from character code to glyph name out of a CFF font program's own encoding. The
 * header, Name INDEX, Top DICT INDEX and String INDEX are read in file order, because each begins
 * where the one before it ends; the Top DICT then gives the offsets of the charset, the
 * CharStrings and the encoding. A custom encoding leads from code to glyph index, the charset from
 * glyph index to string id, and the string tables from id to name. The table is cleared only after
 * the Top DICT is accepted, so an earlier failure leaves it untouched and a later one may leave it
 * partly filled.
 */
#include "text/cff_encoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_program_names.h"

namespace {

// Big-endian reads inside the program; every read is checked against its end.
class CffBytes {
 public:
  CffBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Written as a subtraction because at + count could wrap around for a huge count.
  bool Has(size_t at, size_t count) const { return at <= size_ && count <= size_ - at; }
  std::optional<uint32_t> Read(size_t at, size_t count) const {
    if (count == 0 || count > 4 || !Has(at, count)) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value = (value << 8) | data_[at + i];
    return value;
  }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

// An INDEX: its entries' bounds, and where the next structure begins.
struct CffIndexTD {
  std::vector<std::pair<size_t, size_t>> entries;  // start, length
  size_t end = 0;
};

// Layout: a two-byte count, the offset size, count + 1 offsets, then the data. An empty INDEX is
// the count alone, so the next structure starts two bytes on.
std::optional<CffIndexTD> ReadIndex(const CffBytes& bytes, size_t at) {
  const auto count = bytes.Read(at, 2);
  if (!count) return std::nullopt;
  CffIndexTD index;
  if (*count == 0) {
    index.end = at + 2;
    return index;
  }
  const auto offSize = bytes.Read(at + 2, 1);
  if (!offSize || *offSize < 1 || *offSize > 4) return std::nullopt;
  const size_t offsets = at + 3;
  const size_t offsetsSize = (static_cast<size_t>(*count) + 1) * *offSize;
  if (!bytes.Has(offsets, offsetsSize)) return std::nullopt;
  // With at 100, two entries and one-byte offsets, the offsets fill 103 to 105 and dataStart is
  // 105, so offset 1 points at byte 106, the first of the data.
  const size_t dataStart = offsets + offsetsSize - 1;  // offsets count from 1
  index.entries.reserve(*count);
  // The whole offset array was checked above, so neither this read nor those in the loop can come
  // back empty.
  uint32_t previous = *bytes.Read(offsets, *offSize);
  for (uint32_t i = 1; i <= *count; ++i) {
    const uint32_t next = *bytes.Read(offsets + i * *offSize, *offSize);
    // Offsets may repeat, which gives an empty entry, but may not run backwards; otherwise the
    // length would wrap around.
    if (previous < 1 || next < previous || !bytes.Has(dataStart + previous, next - previous)) return std::nullopt;
    index.entries.emplace_back(dataStart + previous, next - previous);
    previous = next;
  }
  index.end = dataStart + previous;
  return index;
}

// The Top DICT entries this reader needs.
struct TopDictTD {
  int64_t charset = 0;
  int64_t encoding = 0;
  // -1 marks a missing entry. The zeros above are valid defaults: the ISOAdobe charset and the
  // standard encoding.
  int64_t charStrings = -1;
  bool cidKeyed = false;
};

// Operands come before their operator, so they are gathered until one arrives and then dropped.
// The caller must pass a range that lies inside the program, as the entries of ReadIndex do.
bool ReadTopDict(const CffBytes& bytes, size_t at, size_t length, TopDictTD* top) {
  const uint8_t* p = bytes.data() + at;
  const uint8_t* const end = p + length;
  std::vector<int64_t> operands;
  while (p < end) {
    const uint8_t b0 = *p++;
    if (b0 <= 21) {
      int op = b0;
      if (b0 == 12) {
        if (p >= end) return false;
        // Two-byte operators are kept apart from the one-byte ones by the 1200: bytes 12 30 become
        // 1230.
        op = 1200 + *p++;
      }
      const int64_t last = operands.empty() ? 0 : operands.back();
      if (op == 15) top->charset = last;
      else if (op == 16) top->encoding = last;
      else if (op == 17) top->charStrings = last;
      else if (op == 1230) top->cidKeyed = true;  // ROS
      operands.clear();
    } else if (b0 == 28) {
      if (end - p < 2) return false;
      // The cast restores the sign: FF FF is -1, not 65535.
      operands.push_back(static_cast<int16_t>((p[0] << 8) | p[1]));
      p += 2;
    } else if (b0 == 29) {
      if (end - p < 4) return false;
      operands.push_back(static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]));
      p += 4;
    } else if (b0 == 30) {
      // A real: nibbles up to the one that ends it; its value is not needed.
      for (;;) {
        if (p >= end) return false;
        const uint8_t b = *p++;
        if ((b & 0x0F) == 0x0F || (b >> 4) == 0x0F) break;
      }
      // A zero holds the real's place among the operands.
      operands.push_back(0);
    } else if (b0 >= 32 && b0 <= 246) {
      // One byte covers -107 to 107: 32 - 139 = -107 and 246 - 139 = 107.
      operands.push_back(static_cast<int64_t>(b0) - 139);
    } else if (b0 >= 247 && b0 <= 250) {
      if (p >= end) return false;
      // Two bytes cover 108 to 1131: 247 0 gives 108, and 250 255 gives 3 * 256 + 255 + 108 =
      // 1131. The next branch mirrors this for -108 to -1131.
      operands.push_back((static_cast<int64_t>(b0) - 247) * 256 + *p++ + 108);
    } else if (b0 >= 251 && b0 <= 254) {
      if (p >= end) return false;
      operands.push_back(-(static_cast<int64_t>(b0) - 251) * 256 - *p++ - 108);
    } else {
      return false;  // 22-27, 31, 255 are reserved
    }
    // 48 is the operand limit of the CFF format, and it also bounds the vector on hostile input.
    if (operands.size() > 48) return false;
  }
  return true;
}

// Glyph index -> string id.
bool ReadCharset(const CffBytes& bytes, int64_t offset, size_t glyphs, std::vector<uint32_t>* sids) {
  sids->assign(glyphs, 0);
  if (offset == 0) {  // ISOAdobe: glyph i is string i
    for (size_t g = 0; g < glyphs && g < 229; ++g) (*sids)[g] = static_cast<uint32_t>(g);
    return true;
  }
  if (offset < 3) return false;  // the expert charsets: no names read
  auto at = static_cast<size_t>(offset);
  const auto format = bytes.Read(at++, 1);
  if (!format) return false;
  // Glyph 0 is .notdef and is not stored in the charset; it keeps the id 0 assigned above.
  size_t g = 1;
  if (*format == 0) {
    for (; g < glyphs; ++g, at += 2) {
      const auto sid = bytes.Read(at, 2);
      if (!sid) return false;
      (*sids)[g] = *sid;
    }
    return true;
  }
  if (*format != 1 && *format != 2) return false;
  const size_t leftSize = *format == 1 ? 1 : 2;
  while (g < glyphs) {
    const auto first = bytes.Read(at, 2);
    const auto left = bytes.Read(at + 2, leftSize);
    if (!first || !left) return false;
    at += 2 + leftSize;
    // left counts the ids after the first: first 10 and left 2 give 10, 11 and 12 to three glyphs.
    // The test on g stops a range that runs past the last glyph.
    for (uint32_t k = 0; k <= *left && g < glyphs; ++k) (*sids)[g++] = *first + k;
  }
  return true;
}

std::string NameOfSid(const CffBytes& bytes, const CffIndexTD& strings, uint32_t sid) {
  if (sid < kCffStandardStringCount) return kCffStandardStrings[sid];
  // Ids past the standard strings index the font's own String INDEX from 0; one beyond its end
  // yields an empty name.
  const size_t i = sid - kCffStandardStringCount;
  if (i >= strings.entries.size()) return {};
  const auto [start, length] = strings.entries[i];
  return std::string(reinterpret_cast<const char*>(bytes.data() + start), length);
}

}  // namespace

bool ReadCffEncoding(const uint8_t* data, size_t size, GlyphNamesTD* names) {
  if (data == nullptr) return false;
  const CffBytes bytes(data, size);
  // Byte 2 of the header holds the header's own size, which is where the Name INDEX starts.
  const auto headerSize = bytes.Read(2, 1);
  if (!headerSize) return false;
  const auto nameIndex = ReadIndex(bytes, *headerSize);
  if (!nameIndex) return false;
  const auto topIndex = ReadIndex(bytes, nameIndex->end);
  if (!topIndex || topIndex->entries.empty()) return false;
  const auto strings = ReadIndex(bytes, topIndex->end);
  if (!strings) return false;
  TopDictTD top;
  // Only the first font's dictionary is read. CID-keyed fonts are refused: they select glyphs by
  // CID and have no encoding of this kind.
  if (!ReadTopDict(bytes, topIndex->entries[0].first, topIndex->entries[0].second, &top) || top.cidKeyed) return false;
  for (auto& name : *names) name.clear();
  // 0 and 1 name predefined encodings and are not offsets, so the charset and CharStrings are not
  // needed here.
  if (top.encoding == 0 || top.encoding == 1) {
    const char* const* table = top.encoding == 0 ? kStandardEncodingNames : kExpertEncodingNames;
    for (int code = 0; code < 256; ++code) {
      if (table[code] != nullptr) (*names)[code] = table[code];
    }
    return true;
  }
  // Checked before the casts to size_t below, which would turn a negative offset into a huge one.
  if (top.charStrings <= 0 || static_cast<uint64_t>(top.charStrings) >= size || top.encoding < 0 ||
      static_cast<uint64_t>(top.encoding) >= size || static_cast<uint64_t>(top.charset) >= size || top.charset < 0) {
    return false;
  }
  const auto charStrings = ReadIndex(bytes, static_cast<size_t>(top.charStrings));
  if (!charStrings) return false;
  // The CharStrings are read just for their number, since the charset does not store how many
  // glyphs it covers.
  const size_t glyphs = charStrings->entries.size();
  std::vector<uint32_t> sids;
  if (!ReadCharset(bytes, top.charset, glyphs, &sids)) return false;

  auto at = static_cast<size_t>(top.encoding);
  const auto format = bytes.Read(at++, 1);
  if (!format) return false;
  bool any = false;
  auto name = [&](int code, uint32_t sid) {
    std::string text = NameOfSid(bytes, *strings, sid);
    // An id without a name leaves the code's slot as it is and does not count as a success.
    if (!text.empty()) {
      (*names)[code] = std::move(text);
      any = true;
    }
  };
  // Glyph indices are implied by position: the first code listed belongs to glyph 1, as .notdef is
  // not encoded.
  size_t g = 1;
  if ((*format & 0x7F) == 0) {
    const auto count = bytes.Read(at++, 1);
    if (!count) return false;
    for (uint32_t i = 0; i < *count; ++i, ++g) {
      const auto code = bytes.Read(at++, 1);
      if (!code) return false;
      // A code beyond the last glyph is still read, so that at ends up where any supplement
      // begins.
      if (g < glyphs) name(static_cast<int>(*code), sids[g]);
    }
  } else if ((*format & 0x7F) == 1) {
    const auto ranges = bytes.Read(at++, 1);
    if (!ranges) return false;
    for (uint32_t r = 0; r < *ranges; ++r, at += 2) {
      const auto first = bytes.Read(at, 1);
      const auto left = bytes.Read(at + 1, 1);
      if (!first || !left) return false;
      // first 65 and left 2 give codes 65, 66 and 67 to three glyphs in a row. The limit of 256
      // keeps the code inside the table.
      for (uint32_t k = 0; k <= *left && *first + k < 256; ++k, ++g) {
        if (g < glyphs) name(static_cast<int>(*first + k), sids[g]);
      }
    }
  } else {
    return false;
  }
  // The high bit of the format announces extra codes that follow the main list. They give a string
  // id directly, without the charset, and replace a name already set for the same code.
  if ((*format & 0x80) != 0) {
    const auto supplements = bytes.Read(at++, 1);
    if (!supplements) return false;
    for (uint32_t s = 0; s < *supplements; ++s, at += 3) {
      const auto code = bytes.Read(at, 1);
      const auto sid = bytes.Read(at + 1, 2);
      if (!code || !sid) return false;
      name(static_cast<int>(*code), *sid);
    }
  }
  // A custom encoding that named no code counts as a failure.
  return any;
}
