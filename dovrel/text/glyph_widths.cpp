#include "text/glyph_widths.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <map>
#include <strings.h>
#include <vector>

#include "text/text_tables.h"
#include "resvault/resvault.h"
#include "text/font_types.h"
#include "text/standard_fonts.h"
#include "text/text_geometry.h"

namespace {

// Alternative names of the twelve Latin standard fonts, by standard index.
constexpr const char* kStandardAliases[12] = {
    "CourierNew",       "CourierNew,Bold",       "CourierNew,BoldItalic",       "CourierNew,Italic",
    "Arial",            "Arial,Bold",            "Arial,BoldItalic",            "Arial,Italic",
    "TimesNewRoman",    "TimesNewRoman,Bold",    "TimesNewRoman,Italic",        "TimesNewRoman,BoldItalic",
};

// The standard font that measures the font at index: looked up by name
// once per font, not once per run.
int32_t StandardWidthsRow(const FontListTD& fonts, int32_t index) {
  FontTD* font = fonts.At(index);
  if (font == nullptr) return 0;
  if (font->standardWidthsRow < 0) FindStandardWidths(fonts, index, &font->standardWidthsRow);
  return font->standardWidthsRow;
}

// Whether name begins with the first n bytes of match (n <= strlen(name)).
bool BeginsWith(const char* name, const std::string& match) {
  return std::strlen(name) >= match.size() && std::memcmp(name, match.data(), match.size()) == 0;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// The width entry e gives for CID c, which it holds.
int32_t EntryWidth(const CidWidthEntryTD& e, int64_t c) {
  return e.lastCid == 0 ? e.values[static_cast<size_t>(c - e.firstCid)] : e.values[0];
}

// The CIDs [first, end) an entry holds; empty (first == end) when none.
void EntrySpan(const CidWidthEntryTD& e, int64_t* first, int64_t* end) {
  *first = e.firstCid;
  if (e.lastCid == 0) {
    *end = static_cast<int64_t>(e.firstCid) + static_cast<int64_t>(e.values.size());
  } else {
    *end = e.values.empty() ? *first : std::max<int64_t>(*first, static_cast<int64_t>(e.lastCid) + 1);
  }
}

// The first W entry that holds the CID.
bool FindCidWidth(const CidFontTD& cid, int64_t c, int32_t* width) {
  if (cid.widthsIndexed) {
    const auto after = std::upper_bound(cid.widthSpans.begin(), cid.widthSpans.end(), c,
                                        [](int64_t cid, const CidWidthSpanTD& s) { return cid < s.first; });
    if (after == cid.widthSpans.begin()) return false;
    const CidWidthSpanTD& s = *(after - 1);
    if (c >= s.end) return false;
    *width = EntryWidth(cid.widths[s.entry], c);
    return true;
  }
  for (const CidWidthEntryTD& e : cid.widths) {
    int64_t first = 0;
    int64_t end = 0;
    EntrySpan(e, &first, &end);
    if (c >= first && c < end) {
      *width = EntryWidth(e, c);
      return true;
    }
  }
  return false;
}

// How a CID-keyed font maps codes to CIDs, resolved once per run: the
// predefined CMap's handle is looked up here, not once per code.
struct CodeMapTD {
  const resvault::CMapTD* embedded = nullptr;
  bool predefined = false;  // a predefined CMap handle is named
  const resvault::CMapTD* predefinedMap = nullptr;  // null when the handle names none

  CodeMapTD() = default;
  explicit CodeMapTD(const FontTD* font) : embedded(font->embeddedCMap.get()) {
    predefined = embedded == nullptr && font->predefinedCMap != nullptr && font->predefinedCMap->handle != 0;
    if (predefined) predefinedMap = Resvault_CMapOf(font->predefinedCMap->handle);
  }

  // The predefined CMap's CID for a code; 0 for none (or no such CMap).
  uint32_t PredefinedCid(uint32_t code, int32_t codeLength) const {
    return predefinedMap != nullptr ? resvault::MapCodeToCid(*predefinedMap, code, codeLength) : 0;
  }

  int64_t Cid(uint16_t code, int32_t codeLength) const {
    if (embedded != nullptr) return resvault::MapCodeToCid(*embedded, code, codeLength);
    if (predefined) return PredefinedCid(code, codeLength);
    return code;
  }
};

// Whether the encoding's name alone makes every code two bytes long.
bool IsTwoByteEncodingName(const std::string& name) {
  return name == "Identity-H" || name == "Identity-V" || name == "H" || name == "V";
}

// A byte past ASCII that leads a two-byte code by the font's collection.
bool IsCollectionLead(const FontTD* font, int32_t byte) {
  if (byte < 128) return false;
  if ((font->flags & kFontFlagJapan1) != 0) return byte < 160 || byte > 223;
  return (font->flags & kFontFlagGB1) != 0;
}

void CidWidthIn(const FontTD* font, const CodeMapTD& map, uint16_t code, int32_t codeLength, int32_t* width) {
  if (font->kind == FONT_KIND_TYPE0) {
    if (font->cidFont == nullptr) {
      *width = 0;
      return;
    }
    if (!FindCidWidth(*font->cidFont, map.Cid(code, codeLength), width)) *width = font->cidFont->defaultWidth;
    return;
  }
  uint16_t w = 0;
  if (code < font->firstChar || code > font->lastChar) {
    if (font->cidFont != nullptr) {
      if (!FindCidWidth(*font->cidFont, code, width)) *width = font->cidFont->defaultWidth;
      return;
    }
    if (font->descriptor != nullptr) {
      *width = font->descriptor->missingWidth;
      return;
    }
  } else if (font->WidthOf(code, &w)) {
    *width = w;
    return;
  }
  if (font->kind == FONT_KIND_TYPE3) *width = 0;
}

// What a byte adds to a run's width (GetGlyphWidth's answer for the byte
// alone), worked out once per font and byte rather than for each glyph;
// NaN marks a byte not met yet (an answer is never NaN).
class ByteWidths {
 public:
  // Without the table (not wanted, or no room for it) every glyph is measured.
  ByteWidths(FontTD* font, bool wanted) : font_(font) {
    if (!wanted) return;
    std::vector<float>& table = font->widthByByte;
    if (table.empty()) {
      try {
        table.assign(256, std::numeric_limits<float>::quiet_NaN());
      } catch (const std::bad_alloc&) {
        return;
      }
    }
    table_ = table.data();
  }
  void Add(uint8_t byte, float* sum) const {
    if (table_ == nullptr) {
      GetGlyphWidth(font_, byte, sum);
      return;
    }
    float added = table_[byte];
    if (std::isnan(added)) {
      added = 0.0f;
      GetGlyphWidth(font_, byte, &added);
      table_[byte] = added;
    }
    *sum += added;
  }

 private:
  FontTD* font_;
  float* table_ = nullptr;
};

// Frees the positions a run held before its measurement replaces them.
struct MallocedFloats {
  float* data = nullptr;
  ~MallocedFloats() { std::free(data); }
};

}  // namespace

void IndexCidWidths(CidFontTD* cid) {
  cid->widthSpans.clear();
  cid->widthsIndexed = false;
  // The CIDs no earlier entry holds, as [start, end) by start: each entry
  // takes the gaps it meets, so the work is bounded by the entries' count.
  std::map<int64_t, int64_t> gaps;
  std::vector<CidWidthSpanTD> spans;
  try {
    gaps.emplace(INT64_MIN / 2, INT64_MAX / 2);
    for (size_t i = 0; i < cid->widths.size(); ++i) {
      int64_t first = 0;
      int64_t end = 0;
      EntrySpan(cid->widths[i], &first, &end);
      if (first >= end) continue;
      auto gap = gaps.upper_bound(first);
      if (gap != gaps.begin() && std::prev(gap)->second > first) --gap;
      while (gap != gaps.end() && gap->first < end) {
        const int64_t gapStart = gap->first;
        const int64_t gapEnd = gap->second;
        spans.push_back(CidWidthSpanTD{std::max(gapStart, first), std::min(gapEnd, end), i});
        gap = gaps.erase(gap);
        if (gapStart < first) gaps.emplace(gapStart, first);
        if (gapEnd > end) gap = gaps.emplace(end, gapEnd).first;
      }
    }
    std::sort(spans.begin(), spans.end(),
              [](const CidWidthSpanTD& a, const CidWidthSpanTD& b) { return a.first < b.first; });
  } catch (const std::bad_alloc&) {
    return;  // lookups walk W
  }
  cid->widthSpans = std::move(spans);
  cid->widthsIndexed = true;
}

bool IsTwoByteCodeLead(const FontTD* font, int32_t byte) {
  if (font == nullptr) return false;
  return IsTwoByteEncodingName(font->encodingName) || IsCollectionLead(font, byte);
}

void GetGlyphWidth(const FontTD* font, int32_t code, float* sum) {
  uint16_t w = 0;
  if (font == nullptr || !font->WidthOf(code, &w)) return;
  if (font->kind == FONT_KIND_TYPE3) {
    const double scaled = static_cast<double>(w) * font->matrix.a * 1000.0;
    if (std::isfinite(scaled) && std::fabs(scaled) < 2147483647.0) *sum += static_cast<float>(static_cast<int32_t>(scaled));
    return;
  }
  if (code >= 0 && code < 256 && (w <= 100 || w > 10000)) {
    // A width that cannot be right: the standard font of the same name has it.
    for (const StandardFontTD& standard : kStandardFonts) {
      if (font->matchName == standard.name) {
        *sum += standard.widths[code];
        return;
      }
    }
  }
  *sum += w;
}

void FindStandardWidths(const FontListTD& fonts, int32_t fontIndex, int32_t* standardIndex) {
  *standardIndex = 0;
  const FontTD* font = fonts.At(fontIndex);
  if (font == nullptr) return;
  const std::string& match = font->matchName;
  for (int32_t row = 0; row < 12; ++row) {
    if (BeginsWith(kStandardAliases[row], match) || BeginsWith(kStandardFonts[row].name, match)) {
      *standardIndex = row;
      return;
    }
  }
  int32_t best = 0, bestCount = 0;
  for (int32_t j = 0; j < static_cast<int32_t>(kStandardFontCount); ++j) {
    const char* name = kStandardFonts[j].name;
    const size_t shorter = std::min(match.size(), std::strlen(name));
    if (shorter == 0 || match[0] != name[0]) continue;
    int32_t count = 0;
    for (size_t p = 0; p < shorter; ++p) count += match[p] == name[p] ? 1 : 0;
    if (count > bestCount) {
      bestCount = count;
      best = j;
    }
  }
  *standardIndex = best;
}

void GetCidWidth(const FontTD* font, uint16_t code, int32_t codeLength, int32_t* width) {
  if (font == nullptr) return;
  CidWidthIn(font, CodeMapTD(font), code, codeLength, width);
}

int32_t LookupToUnicodeValue(const FontTD* font, const ToUnicodeEntryTD* entries, int32_t count, uint16_t code,
                             int32_t codeLength, uint16_t* other) {
  *other = 0;
  int32_t result = 0;
  if (font != nullptr && code >= font->firstChar && code <= font->lastChar && font->firstChar > 0 &&
      font->kind == FONT_KIND_TRUETYPE)
    result = code;
  if (entries == nullptr || count <= 0) return result;
  int32_t low = 0, high = count - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const ToUnicodeEntryTD& e = entries[mid];
    if (code < e.sourceCode) {
      high = mid - 1;
    } else if (static_cast<int64_t>(code) >= static_cast<int64_t>(e.sourceCode) + e.count) {
      low = mid + 1;
    } else {
      const uint32_t offset = static_cast<uint32_t>(code - e.sourceCode);
      if (e.sourceDigits != (codeLength == 1 ? 2 : 4)) {
        *other = static_cast<uint16_t>(code + e.firstDestination - e.sourceCode);
        return 0;
      }
      if (e.arrayFlag != 0) return offset < e.destinations.size() ? static_cast<int32_t>(e.destinations[offset]) : 0;
      return static_cast<int32_t>(e.firstDestination + offset);
    }
  }
  return result;
}

Status AdvanceTextMatrix(TextTablesTD& text, TxtTD* run) {
  if (run == nullptr || run->text.data == nullptr || run->text.length <= 0) return Status::kOk;
  FontTD* const font = text.fonts.At(run->item.fontIndex);
  if (font == nullptr) return Status::kOk;
  const uint8_t* bytes = run->text.data;
  const int32_t length = run->text.length;
  const TextItemTD& item = run->item;
  float widthSum = 0.0f, spacingSum = 0.0f;
  int32_t glyphs = 0, spaces = 0, standardIndex = -1;
  // Spacing and width so far after each glyph, in one block: the first
  // half for spacing, the second for width.
  std::vector<float>& running = text.scratch.running;
  running.resize(static_cast<size_t>(length) * 2);
  float* const runningSpacing = running.data();
  float* const runningWidth = running.data() + length;
  // How codes are measured depends on the font alone.
  const bool simpleWidths = !font->widths.empty() && font->kind != FONT_KIND_TYPE0;
  const bool cidWidths = !simpleWidths && (font->cidFont != nullptr || font->kind == FONT_KIND_TYPE0);
  const bool unicodeCMap = cidWidths && StartsWithNoCase(font->encodingName, "uni");
  const bool twoByteName = cidWidths && IsTwoByteEncodingName(font->encodingName);
  const CodeMapTD codeMap = cidWidths ? CodeMapTD(font) : CodeMapTD();
  const ByteWidths byteWidths(font, simpleWidths);

  for (int32_t i = 0; i < length; ++i) {
    const uint8_t byte = bytes[i];
    if (simpleWidths) {
      if (byte == 32) {
        spacingSum += item.wordSpacing;
        ++spaces;
      }
      byteWidths.Add(byte, &widthSum);
    } else if (cidWidths) {
      // A Type0 font without its CID font measures 0 per code.
      // A byte the CMap maps to no CID alone is the first of a two-byte code;
      // an embedded CMap says by its code space.
      int32_t spaceLength = 0;
      const bool twoBytes =
          font->embeddedCMap != nullptr
              ? resvault::MatchCodespace(*font->embeddedCMap, bytes + i, static_cast<size_t>(length - i), &spaceLength) &&
                    spaceLength == 2
              : unicodeCMap || twoByteName || IsCollectionLead(font, byte) ||
                    (codeMap.predefined && codeMap.PredefinedCid(byte, 1) == 0);
      uint16_t code = byte;
      int32_t codeLength = 1;
      if (twoBytes && i + 1 < length) {
        code = static_cast<uint16_t>(byte << 8 | bytes[i + 1]);
        codeLength = 2;
        ++i;
      } else if (byte == 32) {
        spacingSum += item.wordSpacing;
        ++spaces;
      }
      int32_t width = 0;
      CidWidthIn(font, codeMap, code, codeLength, &width);
      widthSum += static_cast<float>(width);
    } else {
      if (byte == 32) {
        spacingSum += item.wordSpacing;
        ++spaces;
      }
      if (standardIndex < 0) standardIndex = StandardWidthsRow(text.fonts, item.fontIndex);
      // The glyph's width follows from its code through the encoding; a
      // ToUnicode map says what the glyph means, not which glyph it is.
      const int32_t c = font->decoding == FONT_DECODING_CODE_TABLE ? font->codeTable[byte] : byte;
      widthSum += kStandardFonts[standardIndex].widths[static_cast<uint32_t>(c) % 256];
    }
    spacingSum += item.charSpacing;
    runningSpacing[glyphs] = spacingSum;
    runningWidth[glyphs] = widthSum;
    ++glyphs;
  }

  const MatrixTD& m = item.textMatrix;
  const bool vertical = item.vertical != 0;
  auto scaled = [&](float value) {
    const float x = vertical ? value * m.c : value * m.a;
    const float y = vertical ? value * m.d : value * m.b;
    return ApproxHypot(x, y);
  };
  const float widthScaled = scaled(widthSum);
  float spacingScaled = scaled(spacingSum);
  if (spacingSum < 0.0f) spacingScaled = -spacingScaled;

  run->words[0] = glyphs;
  run->words[1] = spaces;
  float u = widthScaled * item.fontSize * 0.001f;
  if (!vertical) u *= item.horizontalScaling * 0.01f;
  const float v = item.horizontalScaling * spacingScaled * 0.01f;
  run->item.advance += u + v;

  MallocedFloats previous{run->trailingBlock};
  run->trailingBlock = nullptr;
  run->glyphEndCount = 0;
  float* ends = text.runBuffers.TakeFloats(glyphs);
  if (ends == nullptr) return Status::kNoMemory;
  const float lastSpacing = runningSpacing[glyphs - 1];
  const float lastWidth = runningWidth[glyphs - 1];
  for (int32_t k = 0; k < glyphs; ++k) {
    float p = 0.0f;
    if (std::fabs(lastSpacing) > 0.01f) p = runningSpacing[k] / lastSpacing * v;
    if (std::fabs(lastWidth) > 0.01f) p += runningWidth[k] / lastWidth * u;
    ends[k] = p;
  }
  run->trailingBlock = ends;
  run->glyphEndCount = glyphs;
  return Status::kOk;
}
