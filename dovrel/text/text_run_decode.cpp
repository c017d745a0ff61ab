#include "text/text_run_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "state/graphics_state.h"
#include "glyphmor/glyphmor.h"
#include "resvault/resvault.h"
#include "text/cid_font.h"
#include "text/encoding_lookup.h"
#include "text/font_types.h"
#include "text/page_run_list.h"
#include "text/text_bytes.h"
#include "text/text_output.h"
#include "text/text_run_store.h"
#include "text/text_tables.h"
#include "text/unicode_tables.h"

namespace {

// UTF-16 units with, for each, the code (glyph) of the run it came from;
// the lists are the document's scratch buffers, emptied here.
struct DecodedTextTD {
  std::vector<uint16_t>& units;
  std::vector<int32_t>& glyphOfUnit;

  explicit DecodedTextTD(TextScratchTD& scratch) : units(scratch.units), glyphOfUnit(scratch.glyphOfUnit) {
    units.clear();
    glyphOfUnit.clear();
  }

  // Room for one unit per byte, the usual outcome, so a run grows its
  // lists once rather than doubling up to its length.
  void Expect(size_t count) {
    units.reserve(count);
    glyphOfUnit.reserve(count);
  }

  void Put(uint16_t unit, int32_t glyph) {
    units.push_back(unit);
    glyphOfUnit.push_back(glyph);
  }
};

// The Symbol font's encoding (Greek capitals that look like Latin letters
// given as those letters); 0 = the byte itself when printable, else dropped.
uint16_t SymbolUnicode(uint8_t b) {
  static const uint16_t* const kTable = [] {
    struct Pair {
      uint8_t code;
      uint16_t value;
    };
    static const Pair kPairs[] = {
        {0x00, 0x0020}, {0x03, 0x002D}, {0x22, 0x2200}, {0x24, 0x2203}, {0x27, 0x220D}, {0x40, 0x2245},
        {0x43, 0x0058}, {0x44, 0x2206}, {0x46, 0x03A6}, {0x47, 0x0393}, {0x4A, 0x03D1}, {0x4C, 0x039B},
        {0x50, 0x03A0}, {0x51, 0x0398}, {0x52, 0x0050}, {0x53, 0x03A3}, {0x55, 0x0059}, {0x56, 0x03C2},
        {0x57, 0x03A9}, {0x58, 0x039E}, {0x59, 0x03A8}, {0x5A, 0x007A}, {0x5C, 0x2234}, {0x5E, 0x22A5},
        {0x60, 0x00AF}, {0x61, 0x03B1}, {0x62, 0x03B2}, {0x63, 0x03C7}, {0x64, 0x03B4}, {0x65, 0x03B5},
        {0x66, 0x03C6}, {0x67, 0x03B3}, {0x68, 0x03B7}, {0x69, 0x03B9}, {0x6A, 0x03D5}, {0x6B, 0x03F0},
        {0x6C, 0x03BB}, {0x6D, 0x03BC}, {0x6E, 0x03BD}, {0x6F, 0x03BF}, {0x70, 0x03C0}, {0x71, 0x03B8},
        {0x72, 0x03C1}, {0x73, 0x03C3}, {0x74, 0x03C4}, {0x75, 0x03C5}, {0x76, 0x03D6}, {0x77, 0x03C9},
        {0x78, 0x03BE}, {0x79, 0x03C8}, {0x7A, 0x03B6}, {0xA1, 0x03D2}, {0xA2, 0x00B4}, {0xA3, 0x2264},
        {0xA4, 0x2215}, {0xA5, 0x221E}, {0xA6, 0x0192}, {0xA7, 0x2663}, {0xA8, 0x2666}, {0xA9, 0x2665},
        {0xAA, 0x2660}, {0xAB, 0x2194}, {0xAC, 0x2190}, {0xAD, 0x2191}, {0xAE, 0x2192}, {0xAF, 0x2193},
        {0xB0, 0x2218}, {0xB2, 0x0022}, {0xB3, 0x2265}, {0xB4, 0x00D7}, {0xB5, 0x221D}, {0xB6, 0x2202},
        {0xB7, 0x2219}, {0xB8, 0x00F7}, {0xB9, 0x2260}, {0xBA, 0x2261}, {0xBB, 0x2248}, {0xBC, 0x22EF},
        {0xBD, 0x007C}, {0xBE, 0x2014}, {0xBF, 0x21B2}, {0xC0, 0x2135}, {0xC1, 0x2111}, {0xC2, 0x211C},
        {0xC3, 0x2118}, {0xC4, 0x2297}, {0xC5, 0x2295}, {0xC6, 0x2205}, {0xC7, 0x2229}, {0xC8, 0x222A},
        {0xC9, 0x2283}, {0xCA, 0x2287}, {0xCB, 0x2284}, {0xCC, 0x2282}, {0xCD, 0x2286}, {0xCE, 0x2208},
        {0xCF, 0x2209}, {0xD0, 0x2220}, {0xD1, 0x2207}, {0xD2, 0x00AE}, {0xD3, 0x00A9}, {0xD4, 0x2122},
        {0xD5, 0x220F}, {0xD6, 0x221A}, {0xD7, 0x00B7}, {0xD8, 0x231D}, {0xD9, 0x2303}, {0xDA, 0x2304},
        {0xDB, 0x21D4}, {0xDC, 0x21D0}, {0xDD, 0x21D1}, {0xDE, 0x21D2}, {0xDF, 0x21D3}, {0xE0, 0x22C4},
        {0xE1, 0x2329}, {0xE2, 0x2122}, {0xE3, 0x00A9},
    };
    static uint16_t table[256] = {};
    const uint8_t identity[] = {0x20, 0x21, 0x23, 0x25, 0x26, 0x41, 0x42, 0x45, 0x48, 0x49, 0x4B, 0x4D, 0x4E,
                                0x4F, 0x54, 0x5B, 0x5D, 0x5F, 0x7B, 0x7C, 0x7D, 0x7E, 0xB1};
    for (const uint8_t c : identity) table[c] = c;
    for (int c = 0x28; c <= 0x3F; ++c) table[c] = static_cast<uint16_t>(c);
    for (const Pair& p : kPairs) table[p.code] = p.value;
    return table;
  }();
  return kTable[b];
}

constexpr uint16_t kReplacementCharacter = 0xFFFD;

// C0 controls, tab excepted: no delivered text holds them.
bool IsControlUnit(uint32_t unit) { return unit < 0x20 && unit != 0x09; }

void PutValue(DecodedTextTD* out, uint32_t value, int32_t glyph) {
  if (value > 0xFFFF) {
    out->Put(static_cast<uint16_t>(value >> 16), glyph);
    out->Put(static_cast<uint16_t>(value & 0xFFFF), glyph);
  } else {
    out->Put(static_cast<uint16_t>(value), glyph);
  }
}

// A glyph's text that glyph names gave (font->codeText) goes before the
// code table; a code that yields no character, or a control character, is
// put as U+FFFD rather than passed on as a control.
void DecodeSingleByteCodes(const std::vector<uint8_t>& bytes, const FontTD* font, const uint32_t* table,
                           DecodedTextTD* out) {
  out->Expect(bytes.size());
  const bool named = !font->codeText.empty();
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    const auto glyph = static_cast<int32_t>(i);
    if (named && font->codeText[b].count > 0) {
      const GlyphTextTD& text = font->codeText[b];
      for (uint8_t k = 0; k < text.count; ++k) out->Put(text.units[k], glyph);
      continue;
    }
    const uint8_t internal = font->codeTable[b] != 0 ? font->codeTable[b] : b;
    const uint32_t value = table[internal];
    PutValue(out, IsControlUnit(value) ? kReplacementCharacter : value, glyph);
  }
}

void DecodeStandardFontCodes(const std::vector<uint8_t>& bytes, DecodedTextTD* out) {
  out->Expect(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t b = bytes[i];
    const uint16_t u = SymbolUnicode(b);
    if (u != 0) out->Put(u, static_cast<int32_t>(i));
    else if (b >= 32 && b <= 126) out->Put(b, static_cast<int32_t>(i));
  }
}

bool IsPrivateUse(uint32_t u) { return u >= 0xE000 && u <= 0xF8FF; }

// The collection a Unicode-keyed predefined CMap gives the CIDs of.
const char* CollectionOfUnicodeCMap(std::string_view source) {
  if (source.starts_with("UNICNS-UCS2")) return "Adobe-CNS1";
  if (source.starts_with("UNIGB-UCS2")) return "Adobe-GB1";
  if (source.starts_with("UNIJIS-UCS2")) return "Adobe-Japan1";
  if (source.starts_with("UNIKS-UCS2")) return "Adobe-Korea1";
  return nullptr;
}

// A Unicode-keyed predefined CMap takes some private-use codes to CIDs of
// characters beyond the code's own plane (U+2555B in a CNS1 font): the CID
// tells the character. Decodes the run (big-endian UTF-16 codes) only when
// such a code has a character; false leaves the bytes as they are.
bool DecodePrivateUseThroughCids(const std::vector<uint8_t>& bytes, const FontTD& font, std::string_view source,
                                 int32_t glyphCount, DecodedTextTD* out) {
  const char* collection = CollectionOfUnicodeCMap(source);
  if (collection == nullptr || font.predefinedCMap == nullptr || bytes.size() % 2 != 0) return false;
  auto unitAt = [&bytes](size_t i) { return static_cast<uint16_t>(bytes[i] << 8 | bytes[i + 1]); };
  bool any = false;
  for (size_t i = 0; i < bytes.size() && !any; i += 2) any = IsPrivateUse(unitAt(i));
  if (!any) return false;
  out->Expect(bytes.size() / 2 + 2);
  bool mapped = false;
  int32_t glyph = 0;
  for (size_t i = 0; i < bytes.size(); i += 2, ++glyph) {
    const uint16_t unit = unitAt(i);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < bytes.size() && unitAt(i + 2) >= 0xDC00 &&
        unitAt(i + 2) <= 0xDFFF) {
      out->Put(unit, glyph);
      out->Put(unitAt(i + 2), glyph);
      i += 2;
      continue;
    }
    const uint32_t value =
        IsPrivateUse(unit) ? Glyphmor_CidToUnicode(collection, Resvault_CodeToCid(font.predefinedCMap->handle, unit, 2))
                           : 0;
    if (value == 0 || IsPrivateUse(value) || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      out->Put(unit, glyph);
    } else if (value > 0xFFFF) {
      const uint32_t v = value - 0x10000;
      out->Put(static_cast<uint16_t>(0xD800 | v >> 10), glyph);
      out->Put(static_cast<uint16_t>(0xDC00 | (v & 0x3FF)), glyph);
      mapped = true;
    } else {
      out->Put(static_cast<uint16_t>(value), glyph);
      mapped = true;
    }
  }
  // Codes that are not the run's glyphs one for one are left to the converter.
  if (!mapped || glyph != glyphCount) {
    out->units.clear();
    out->glyphOfUnit.clear();
    return false;
  }
  return true;
}

void DecodeWithToUnicode(const std::vector<uint8_t>& bytes, FontTD* font, std::vector<uint32_t>& values,
                         DecodedTextTD* out) {
  out->Expect(bytes.size());
  const std::vector<ToUnicodeEntryTD>& entries = font->toUnicode.entries();
  const int32_t count = static_cast<int32_t>(entries.size());
  // One-byte codes repeat: each is searched for once per font. Without
  // room for the slots every code is searched.
  std::vector<OneByteUnicodeTD>& known = font->oneByteUnicode;
  if (known.empty()) {
    try {
      known.resize(256);
    } catch (const std::bad_alloc&) {
      known.clear();
    }
  }
  auto lookupByte = [&](uint8_t b, uint16_t* other) {
    if (!known.empty() && known[b].known) {
      values.clear();
      *other = known[b].other;
      return known[b].value;
    }
    const uint32_t value = LookupToUnicode(font, entries.data(), &values, count, b, 1, other);
    if (!known.empty() && values.size() < 2) known[b] = OneByteUnicodeTD{value, *other, true};
    return value;
  };
  const ToUnicodeEntryTD* first = entries.empty() ? nullptr : &entries[0];
  const bool zeroCodeMapped = first != nullptr && first->sourceCode == 0 && first->firstDestination > 32;
  bool unmappedTwoByte = false;
  int32_t glyph = 0;
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i, ++glyph) {
    uint16_t other = 0;
    values.clear();
    uint32_t value = lookupByte(bytes[i], &other);
    if (value == 0 && values.size() < 2 && i + 1 < n) {
      const int32_t code = (bytes[i] << 8) | bytes[i + 1];
      if (code != 0 || zeroCodeMapped) {
        values.clear();
        other = 0;
        const uint32_t two = LookupToUnicode(font, entries.data(), &values, count, code, 2, &other);
        if (two != 0 || values.size() >= 2) {
          value = two;
          ++i;
        } else if (first != nullptr && first->sourceDigits == 4) {
          unmappedTwoByte = true;
          value = 0;
          ++i;
        } else {
          value = other;
        }
      } else {
        value = 0x20;
        ++i;
      }
    }
    if (values.size() >= 2) {
      for (const uint32_t v : values) out->Put(static_cast<uint16_t>(v & 0xFFFF), glyph);
      continue;
    }
    if (value == 0x0A) continue;
    if (value == 0) value = unmappedTwoByte ? 0x3013 : 0x3F;
    PutValue(out, value, glyph);
  }
}

bool IsSymbolicStandardFont(const FontTD* font) {
  return font->matchName.find("Symbol") != std::string::npos ||
         font->matchName.find("Dingbats") != std::string::npos;
}

void PrepareConverter(const TextOutputTD& output, PageTextConverterTD* c) {
  const FileOpenOptionTD& o = output.openOptions;
  std::snprintf(c->encodingName, sizeof(c->encodingName), "%s", output.encodingName.c_str());
  std::snprintf(c->languageName, sizeof(c->languageName), "%s", output.languageName.c_str());
  c->converterWords[0] = o.converterWord1;
  c->converterWords[1] = o.converterWord2;
  c->converterWords[2] = o.converterWord3;
  c->converterWords[3] = o.converterWord4;
  c->converterShort = o.converterShort;
  c->target = ConverterTargetTD{};
  c->target.byteOrder = c->converterWords[0];
  c->target.controlFlag = 0;
  c->target.one = 1;
  c->target.word276 = 0;
  c->target.word280 = 1;
  c->source = ConverterSourceTD{};
  c->utf16Target = std::strcmp(c->encodingName, "UTF-16") == 0;
}

// Ends of the run's glyphs spread over the decoded units: each unit takes the
// end of the glyph it came from; without that knowledge, in proportion.
Status RewriteGlyphEnds(PageRunTD* run, const std::vector<int32_t>* glyphOfUnit, int32_t unitCount) {
  float* old = run->trailingBlock;
  const int32_t glyphs = run->glyphEndCount;
  run->trailingBlock = nullptr;
  run->glyphEndCount = 0;
  if (old == nullptr || glyphs <= 0 || unitCount <= 0) {
    std::free(old);
    return Status::kOk;
  }
  const bool exact = glyphOfUnit != nullptr && static_cast<int32_t>(glyphOfUnit->size()) == unitCount;
  // One unit per glyph, each from its own glyph (the usual run): the ends
  // stay as they are.
  if (unitCount == glyphs) {
    bool same = true;
    for (int32_t k = 0; exact && same && k < unitCount; ++k) same = (*glyphOfUnit)[static_cast<size_t>(k)] == k;
    if (same) {
      run->trailingBlock = old;
      run->glyphEndCount = glyphs;
      return Status::kOk;
    }
  }
  float* ends = static_cast<float*>(std::malloc(static_cast<size_t>(unitCount) * sizeof(float)));
  if (ends == nullptr) {
    std::free(old);
    return Status::kNoMemory;
  }
  for (int32_t k = 0; k < unitCount; ++k) {
    int64_t g = exact ? (*glyphOfUnit)[static_cast<size_t>(k)]
                      : (static_cast<int64_t>(k) + 1) * glyphs / unitCount - 1;
    g = std::clamp<int64_t>(g, 0, glyphs - 1);
    ends[k] = old[g];
  }
  std::free(old);
  run->trailingBlock = ends;
  run->glyphEndCount = unitCount;
  return Status::kOk;
}

// Puts the scratch bytes back as the run's text (the run stays undecoded).
Status RestoreBytes(RunBufferPoolTD* pool, PageRunTD* run, const std::vector<uint8_t>& bytes) {
  const Status s = pool->TakeRunBytes(&run->text, static_cast<int32_t>(bytes.size()) + 1);
  if (!Ok(s)) return s;
  if (!bytes.empty()) std::memcpy(run->text.data, bytes.data(), bytes.size());
  run->text.data[bytes.size()] = 0;
  run->text.length = static_cast<int32_t>(bytes.size());
  run->text.position = run->text.length;
  return Status::kOk;
}

}  // namespace

uint32_t LookupToUnicode(const FontTD* font, const ToUnicodeEntryTD* entries, std::vector<uint32_t>* out,
                         int32_t count, int32_t code, int32_t codeLength, uint16_t* other) {
  out->clear();
  uint32_t result = 0;
  if (font->firstChar > 0 && code >= font->firstChar && code <= font->lastChar && font->kind == FONT_KIND_TRUETYPE) {
    result = static_cast<uint32_t>(code);
  }
  if (font->kind == FONT_KIND_TYPE1 && codeLength == 1 && code >= 0 && code < 256) result = font->codeTable[code];
  if (entries == nullptr || count <= 0) {
    out->push_back(result);
    return result;
  }
  int32_t lo = 0, hi = count - 1;
  const ToUnicodeEntryTD* found = nullptr;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const ToUnicodeEntryTD& e = entries[mid];
    if (code < e.sourceCode) {
      hi = mid - 1;
    } else if (static_cast<int64_t>(code) >= static_cast<int64_t>(e.sourceCode) + e.count) {
      lo = mid + 1;
    } else {
      found = &e;
      break;
    }
  }
  if (found == nullptr) {
    out->push_back(result);
    return result;
  }
  const uint32_t offset = static_cast<uint32_t>(code - found->sourceCode);
  const bool fits = (codeLength == 1 && found->sourceDigits == 2) || (codeLength == 2 && found->sourceDigits == 4);
  const size_t nValues = found->destinations.size();
  if (!fits) {
    if (nValues < 2 || found->arrayFlag != 0) {
      if (other != nullptr) *other = static_cast<uint16_t>(found->firstDestination + offset);
    } else {
      for (const uint32_t v : found->destinations) out->push_back(v + offset);
      return result;
    }
  } else if (found->arrayFlag != 0) {
    result = offset < nValues ? found->destinations[offset] : 0;
  } else if (nValues >= 2) {
    for (const uint32_t v : found->destinations) out->push_back(v + offset);
    return result;
  } else {
    result = found->firstDestination + offset;
  }
  out->push_back(result);
  return result;
}

Status DecodeTextRun(const TextDecodeTD& decode, PageRunTD* run) {
  if (run == nullptr || run->text.length <= 0 || run->text.data == nullptr) return Status::kOk;
  PageTextConverterTD& conv = decode.text.textConverter;
  if (conv.openCount == 0) PrepareConverter(decode.output, &conv);

  TextScratchTD& scratch = decode.text.scratch;
  std::vector<uint8_t>& bytes = scratch.bytes;
  bytes.assign(run->text.data, run->text.data + run->text.length);
  // The shown bytes stay with the run as its other bytes. Without earlier
  // ones the buffer itself moves there; the decoded text gets its own below.
  if (run->other.data == nullptr) {
    run->other = run->text;
    run->other.position = run->other.length;
    run->text = ByteBufferTD{};
  } else if (!Ok(decode.text.runBuffers.AppendRunBytes(&run->other, bytes.data(),
                                                      static_cast<int32_t>(bytes.size())))) {
    return Status::kNoMemory;
  }
  const TextItemTD& look = decode.runStore.LookOf(run->item).shared;
  FontTD* font = nullptr;
  const int32_t index = run->item.fontIndex;
  if (index >= 0 && static_cast<size_t>(index) < decode.text.fonts.size()) font = decode.text.fonts[index];

  conv.source.byteOrderMark =
      bytes.size() > 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)) ? 1 : 0;

  // The source encoding is only looked at for runs the font does not decode
  // itself, so most runs never build its name.
  std::string source;
  bool sourceSet = false;
  auto sourceFromRun = [&] {
    const std::string_view name(look.converterName, strnlen(look.converterName, sizeof(look.converterName)));
    if (name == "MacRomanEncoding" || name == "MacExpertEncoding" || name == "WinAnsiEncoding") source = "90MS-RKSJ-H";
    else source.assign(name);
    sourceSet = true;
  };

  DecodedTextTD decoded(scratch);
  bool ownDecoding = false;  // the bytes became UCS-2 here
  if (font != nullptr) {
    // Dictionaries based on WinAnsi decode through WinAnsi as well.
    auto codeTable = [font] { return font->encodingName == "WinAnsiEncoding" ? kWinAnsiUnicode : kStandardUnicode; };
    switch (font->decoding) {
      case FONT_DECODING_CODE_TABLE:
        DecodeSingleByteCodes(bytes, font, codeTable(), &decoded);
        ownDecoding = !decoded.units.empty();
        break;
      case FONT_DECODING_TOUNICODE:
        DecodeWithToUnicode(bytes, font, scratch.values, &decoded);
        ownDecoding = !decoded.units.empty();
        break;
      case FONT_DECODING_STANDARD:
        if (IsSymbolicStandardFont(font)) DecodeStandardFontCodes(bytes, &decoded);
        else DecodeSingleByteCodes(bytes, font, codeTable(), &decoded);
        ownDecoding = !decoded.units.empty();
        break;
      default: {
        sourceFromRun();
        const std::string language(look.languageName, strnlen(look.languageName, sizeof(look.languageName)));
        if (font->encodingName.find("Identity") != std::string::npos) {
          source = GetOrderingRegistryName(font->orderingKind, language);
        } else if (font->decoding == FONT_DECODING_PROGRAM) {
          source = GetDefaultCMapForLanguage(font, language);
          // Codes that the program's glyph names give text to are decoded
          // by them whatever the language: a single-byte font's codes are
          // no multi-byte text.
          if (language == "English" || !font->codeText.empty()) {
            DecodeSingleByteCodes(bytes, font, codeTable(), &decoded);
            ownDecoding = true;
          }
        } else {
          if (source.size() < 2) source = font->encodingName;
          if (source == "UNKNOWN-CMAP" || source.empty()) {
            for (uint8_t& b : bytes) {
              if (b > 0x7F || b < 0x20) b = 0x3F;
            }
            source = font->encodingName == "ISO-8859-1" ? "ISO-8859-1" : "90MS-RKSJ-H";
          }
          ownDecoding = DecodePrivateUseThroughCids(bytes, *font, source, run->glyphEndCount, &decoded);
        }
        break;
      }
    }
  }
  // Units the font decoded go to the converter as they are, unless it is
  // to read them in another byte order than they were made in.
  const bool passUnits = ownDecoding && conv.source.byteOrder != 0;
  if (ownDecoding) {
    // The units as big-endian UCS-2, written in place of the shown bytes;
    // they are only read when the units are not passed.
    const std::vector<uint16_t>& units = decoded.units;
    bytes.resize(units.size() * 2);
    if (!passUnits) {
      uint8_t* out = bytes.data();
      for (const uint16_t u : units) {
        *out++ = static_cast<uint8_t>(u >> 8);
        *out++ = static_cast<uint8_t>(u & 0xFF);
      }
    }
  } else if (!sourceSet) {
    sourceFromRun();
  }
  const char* sourceName = ownDecoding ? "ISO-10646-UCS-2" : source.c_str();

  if ((decode.output.openOptions.converterWord3 & 0x40) != 0) {
    conv.target.controlFlag = 1;
    decode.output.openOptions.converterWord3 &= ~0x40;
  }
  if (font != nullptr && !font->toUnicode.empty() && !ownDecoding && bytes.size() % 2 == 0 && !bytes.empty()) {
    // A view of the scratch bytes, blanked in place; it owns nothing.
    ByteBufferTD view{};
    view.length = static_cast<int32_t>(bytes.size());
    view.capacity = view.length;
    view.position = view.length;
    view.data = bytes.data();
    BlankControlUnits(&view);
  }

  if (conv.openCount == 0) {
    // The target record is read when the converter opens.
    static_assert(sizeof(conv.target.language) > sizeof(conv.languageName));
    const size_t languageLength = strnlen(conv.languageName, sizeof(conv.languageName));
    std::memcpy(conv.target.language, conv.languageName, languageLength);
    conv.target.language[languageLength] = 0;
    if (Glyphmor_Open(&conv.block, &conv.target, conv.encodingName) == 0) conv.openCount = 1;
  }
  if (conv.openCount == 0 || (!passUnits && Glyphmor_SelectSource(&conv.block, &conv.source, sourceName) != 0)) {
    if (passUnits) {
      uint8_t* out = bytes.data();
      for (const uint16_t u : decoded.units) {
        *out++ = static_cast<uint8_t>(u >> 8);
        *out++ = static_cast<uint8_t>(u & 0xFF);
      }
    }
    const Status s = RestoreBytes(&decode.text.runBuffers, run, bytes);
    if (!Ok(s)) return s;
    if (ownDecoding) return RewriteGlyphEnds(run, &decoded.glyphOfUnit, static_cast<int32_t>(decoded.units.size()));
    return Status::kOk;
  }
  if (bytes.size() > static_cast<size_t>(INT32_MAX / 4 - 2)) return Status::kNoMemory;
  const int32_t capacity = static_cast<int32_t>(bytes.size()) * 4;
  const Status s = decode.text.runBuffers.TakeRunBytes(&run->text, capacity + 2);
  if (!Ok(s)) return s;
  conv.block.output = run->text.data;
  conv.block.outputLength = 0;
  conv.block.outputCapacity = capacity;
  if (passUnits) {
    static_cast<void>(Glyphmor_ConvertUnits(&conv.block, decoded.units.data(),
                                            static_cast<int32_t>(decoded.units.size()), conv.source.byteOrderMark));
  } else {
    conv.block.input = bytes.data();
    conv.block.inputLength = static_cast<int32_t>(bytes.size());
    Glyphmor_Convert(&conv.block);
  }
  const int32_t length = std::clamp(conv.block.outputLength, 0, capacity);
  conv.block.input = nullptr;
  conv.block.output = nullptr;
  run->text.data[length] = 0;
  run->text.data[length + 1] = 0;
  const bool utf16 = conv.utf16Target;
  if (utf16) {
    // What the converter could not convert becomes a blank. A U+FFFD of the
    // font's own decoding stays: it marks a glyph whose character is not
    // known, and a blank would read as a word break. A control character is
    // never delivered; it stands for a glyph without a known character too.
    const bool bigEndian = conv.target.byteOrder == 1;
    uint8_t* d = run->text.data;
    for (int32_t k = 0; k + 1 < length; k += 2) {
      uint8_t& high = bigEndian ? d[k] : d[k + 1];
      uint8_t& low = bigEndian ? d[k + 1] : d[k];
      const uint16_t unit = static_cast<uint16_t>((high << 8) | low);
      uint16_t put = unit;
      if (unit == kReplacementCharacter && !ownDecoding) put = 0x20;
      else if (IsControlUnit(unit)) put = kReplacementCharacter;
      high = static_cast<uint8_t>(put >> 8);
      low = static_cast<uint8_t>(put & 0xFF);
    }
  }
  run->text.length = length;
  run->text.position = length;
  const int32_t units = utf16 ? length / 2 : length;
  return RewriteGlyphEnds(run, ownDecoding ? &decoded.glyphOfUnit : nullptr, units);
}

void FinishRunSpacingAndText(const TextDecodeTD& decode) {
  const bool recording = decode.recording;
  for (PageRunTD* run : decode.runs) {
    if (run == nullptr) continue;
    if (!recording) {
      const MatrixTD& m = run->item.textMatrix;
      const float factor = std::max(std::fabs(m.a), std::fabs(m.c)) * run->item.horizontalScaling * 0.01f;
      run->item.charSpacing *= factor;
      run->item.wordSpacing *= factor;
    }
    if (run->text.length > 0) (void)DecodeTextRun(decode, run);
  }
}
