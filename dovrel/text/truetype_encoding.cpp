/*
 * Works out a glyph name for each of the 256 character codes of a TrueType font. The table
 * directory leads to the cmap and post tables; post becomes a list of names by glyph index, and
 * each code then goes through a cmap subtable to a glyph and on to its name. Reads go through a
 * bounded span whose accessors give nullopt past its end, and a span with null data means that the
 * table or subtable was not found.
 */
#include "text/truetype_encoding.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/font_program_names.h"

namespace {

// A table or the whole program: big-endian reads checked against its end.
struct SfntSpanTD {
  const uint8_t* data = nullptr;
  size_t size = 0;

  // Compares by subtraction because at + count could wrap around; the first test keeps size - at
  // from going below zero. With size 10, at 8 and count 4 the test is 4 <= 2, so it fails.
  bool Has(size_t at, size_t count) const { return at <= size && count <= size - at; }
  std::optional<uint32_t> U16(size_t at) const {
    if (!Has(at, 2)) return std::nullopt;
    return static_cast<uint32_t>((data[at] << 8) | data[at + 1]);
  }
  std::optional<uint32_t> U32(size_t at) const {
    if (!Has(at, 4)) return std::nullopt;
    // The top byte is widened to unsigned first, since shifting 0x80 or more by 24 does not fit a
    // signed int.
    return (static_cast<uint32_t>(data[at]) << 24) | (data[at + 1] << 16) | (data[at + 2] << 8) | data[at + 3];
  }
  SfntSpanTD Sub(size_t at, size_t count) const {
    if (!Has(at, count)) return {};
    return SfntSpanTD{data + at, count};
  }
};

SfntSpanTD FindTable(const SfntSpanTD& font, std::string_view tag) {
  const auto count = font.U16(4);
  if (!count) return {};
  for (uint32_t i = 0; i < *count; ++i) {
    const size_t record = 12 + static_cast<size_t>(i) * 16;
    if (!font.Has(record, 16)) return {};
    if (std::string_view(reinterpret_cast<const char*>(font.data + record), 4) != tag) continue;
    const auto offset = font.U32(record + 8);
    const auto length = font.U32(record + 12);
    // A length that runs past the end is cut to what the program holds.
    if (!offset || !length || *offset >= font.size) return {};
    return font.Sub(*offset, std::min<size_t>(*length, font.size - *offset));
  }
  return {};
}

// Glyph of a code in one cmap subtable (formats 0, 4 and 6); 0 when none.
uint32_t GlyphOf(const SfntSpanTD& table, uint32_t code) {
  const auto format = table.U16(0);
  if (!format) return 0;
  if (*format == 0) {
    if (code > 255 || !table.Has(6 + code, 1)) return 0;
    return table.data[6 + code];
  }
  if (*format == 6) {
    const auto first = table.U16(6);
    const auto count = table.U16(8);
    if (!first || !count || code < *first || code - *first >= *count) return 0;
    return table.U16(10 + 2 * static_cast<size_t>(code - *first)).value_or(0);
  }
  if (*format != 4) return 0;
  const auto doubled = table.U16(6);
  if (!doubled) return 0;
  const size_t segments = *doubled / 2;
  // The end codes start after 14 header bytes, and the extra 2 skips the padding word before the
  // start codes. With 3 segments the arrays begin at 14, 22, 28 and 34.
  const size_t ends = 14, starts = ends + 2 * segments + 2, deltas = starts + 2 * segments,
               rangeOffsets = deltas + 2 * segments;
  for (size_t s = 0; s < segments; ++s) {
    const auto end = table.U16(ends + 2 * s);
    if (!end) return 0;
    // Segments are sorted by end code, so the first one that ends at or after the code is the only
    // candidate; if it starts later, the code lies in a gap and has no glyph.
    if (code > *end) continue;
    const auto start = table.U16(starts + 2 * s);
    const auto delta = table.U16(deltas + 2 * s);
    const auto rangeOffset = table.U16(rangeOffsets + 2 * s);
    if (!start || !delta || !rangeOffset || code < *start) return 0;
    // The delta works modulo 65536, which lets it be negative: code 0x41 with delta 0xFFE4 gives
    // 0x10025, cut to glyph 0x25.
    if (*rangeOffset == 0) return (code + *delta) & 0xFFFF;
    // The range offset counts from its own place in the table. With 3 segments, s = 1, an offset
    // of 4 and a code 2 above the start, the glyph is read at 34 + 2 + 4 + 4 = 44.
    const size_t at = rangeOffsets + 2 * s + *rangeOffset + 2 * static_cast<size_t>(code - *start);
    const uint32_t glyph = table.U16(at).value_or(0);
    return glyph == 0 ? 0 : (glyph + *delta) & 0xFFFF;
  }
  return 0;
}

SfntSpanTD FindSubtable(const SfntSpanTD& cmap, uint32_t platform, uint32_t encoding) {
  const auto count = cmap.U16(2);
  if (!count) return {};
  for (uint32_t i = 0; i < *count; ++i) {
    const size_t record = 4 + static_cast<size_t>(i) * 8;
    const auto p = cmap.U16(record);
    const auto e = cmap.U16(record + 2);
    const auto offset = cmap.U32(record + 4);
    if (!p || !e || !offset) return {};
    // The subtable's own length is not read; the span runs to the end of cmap, which bounds the
    // reads in GlyphOf.
    if (*p == platform && *e == encoding && *offset < cmap.size) return cmap.Sub(*offset, cmap.size - *offset);
  }
  return {};
}

// Glyph index -> name from a 'post' table of format 1 or 2.
bool ReadPostNames(const SfntSpanTD& post, std::vector<std::string>* names) {
  const auto version = post.U32(0);
  if (!version) return false;
  if (*version == 0x00010000) {
    names->assign(kMacGlyphNames, kMacGlyphNames + kMacGlyphNameCount);
    return true;
  }
  if (*version != 0x00020000) return false;
  const auto glyphs = post.U16(32);
  // This check covers the whole index array, so the unchecked dereference in the loop below cannot
  // meet an empty optional.
  if (!glyphs || !post.Has(34, 2 * static_cast<size_t>(*glyphs))) return false;
  // The names after the index, in order.
  std::vector<std::string_view> strings;
  for (size_t at = 34 + 2 * static_cast<size_t>(*glyphs); at < post.size;) {
    const size_t length = post.data[at];
    if (!post.Has(at + 1, length)) break;
    strings.emplace_back(reinterpret_cast<const char*>(post.data + at + 1), length);
    at += 1 + length;
  }
  names->assign(*glyphs, std::string());
  for (uint32_t g = 0; g < *glyphs; ++g) {
    const uint32_t index = *post.U16(34 + 2 * static_cast<size_t>(g));
    // Low indexes pick a standard Macintosh name and higher ones a string stored in the table,
    // counted from zero; an index past both leaves the name empty.
    if (index < kMacGlyphNameCount) (*names)[g] = kMacGlyphNames[index];
    else if (index - kMacGlyphNameCount < strings.size()) (*names)[g] = std::string(strings[index - kMacGlyphNameCount]);
  }
  return true;
}

}  // namespace

bool ReadTrueTypeEncoding(const uint8_t* data, size_t size, GlyphNamesTD* names) {
  if (data == nullptr) return false;
  const SfntSpanTD font{data, size};
  const SfntSpanTD cmap = FindTable(font, "cmap");
  const SfntSpanTD post = FindTable(font, "post");
  std::vector<std::string> glyphNames;
  if (cmap.data == nullptr || post.data == nullptr || !ReadPostNames(post, &glyphNames)) return false;
  const SfntSpanTD symbolic = FindSubtable(cmap, 3, 0);
  const SfntSpanTD mac = FindSubtable(cmap, 1, 0);
  if (symbolic.data == nullptr && mac.data == nullptr) return false;
  bool any = false;
  for (uint32_t code = 0; code < 256; ++code) {
    uint32_t glyph = 0;
    if (symbolic.data != nullptr) {
      glyph = GlyphOf(symbolic, 0xF000 + code);
      if (glyph == 0) glyph = GlyphOf(symbolic, code);
    }
    if (glyph == 0 && mac.data != nullptr) glyph = GlyphOf(mac, code);
    // Each of the 256 names is cleared first, so codes without a usable glyph end up empty. The
    // early returns above leave the caller's names untouched.
    std::string& name = (*names)[code];
    name.clear();
    if (glyph != 0 && glyph < glyphNames.size() && glyphNames[glyph] != ".notdef") {
      name = glyphNames[glyph];
      any = !name.empty() || any;
    }
  }
  return any;
}
