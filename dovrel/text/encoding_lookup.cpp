/*
 * Answers name lookups over the constant encoding tables and applies the rows found to a font or
 * text item. CMap and encoding-language rows are reached by binary search through pointer indexes
 * built on first use, while glyph names are searched directly in their sorted table. A font's own
 * two rows are looked up once and kept on the font, so repeated text runs skip the search. The
 * remaining functions choose language, registry and default CMap names by fixed rules.
 */
#include "text/encoding_lookup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <dovrel/pdf_content.h>

#include "text/encoding_tables.h"
#include "text/font_fields.h"
#include "text/font_list.h"
#include "text/font_types.h"

// The constant tables are the same for every document, so they are searched
// in place: glyph names are stored sorted, the other two through an index
// sorted once per process. Names compare as std::string does, and of equal
// names the first row wins.

namespace {

template <typename Row, size_t N, typename NameOf>
std::array<const Row*, N> SortedIndex(const Row (&rows)[N], NameOf name) {
  // Only pointers are sorted, so the rows stay where they are and a found pointer stays valid for
  // the whole process. The sort must be stable: rows with equal names keep their table order,
  // which lets the search land on the first of them.
  std::array<const Row*, N> index{};
  for (size_t i = 0; i < N; ++i) index[i] = &rows[i];
  std::stable_sort(index.begin(), index.end(), [&](const Row* a, const Row* b) { return name(*a) < name(*b); });
  return index;
}

template <typename Row, size_t N, typename NameOf>
const Row* FindInIndex(const std::array<const Row*, N>& index, std::string_view key, NameOf name) {
  // The index must have been sorted by this same name function, or the binary search can miss
  // rows.
  const auto it = std::lower_bound(index.begin(), index.end(), key,
                                   [&](const Row* row, std::string_view k) { return name(*row) < k; });
  // lower_bound stops at the first name not less than the key, which need not match: with names A
  // and C, key B lands on C and the comparison turns that into null.
  return it != index.end() && name(**it) == key ? *it : nullptr;
}

// A string_view cannot be built from a null pointer, so each row of kCMapNames needs a name.
std::string_view CMapNameOf(const CMapNameTD& row) { return row.name; }
std::string_view EncodingNameOf(const EncodingLanguageTD& row) { return FixedFieldText(row.name); }

const CMapNameTD* FindCMap(const std::string& name) {
  if (name.empty()) return nullptr;
  static const auto index = SortedIndex(kCMapNames, CMapNameOf);
  return FindInIndex(index, name, CMapNameOf);
}

const EncodingLanguageTD* FindEncodingLanguage(const std::string& name) {
  static const auto index = SortedIndex(kEncodingLanguages, EncodingNameOf);
  return FindInIndex(index, name, EncodingNameOf);
}

// The encoding name stays as read once the font is in use.
void FindEncodingRows(FontTD* font) {
  // The flag, not the pointers, marks the search as done, so a name without rows is not searched
  // again. A change to encodingName after this point has no effect on the kept rows.
  if (font->encodingRowsFound) return;
  font->encodingCMap = FindCMap(font->encodingName);
  font->encodingLanguage = font->encodingName.empty() ? nullptr : FindEncodingLanguage(font->encodingName);
  font->encodingRowsFound = true;
}

}  // namespace

uint8_t GlyphCodeForName(const std::string& name, bool* known) {
  const std::string_view key = name;
  const GlyphNameTD* const end = kGlyphNames + kGlyphNameCount;
  // This search has no index to fall back on: a row added to kGlyphNames out of byte order could
  // make names unfindable.
  const GlyphNameTD* row = std::lower_bound(
      kGlyphNames, end, key, [](const GlyphNameTD& r, std::string_view k) { return std::string_view(r.glyphName) < k; });
  const bool found = row != end && std::string_view(row->glyphName) == key;
  if (known != nullptr) *known = found;
  return found ? row->code : 0;
}

bool LookupPredefinedCMap(const std::string& name, FontTD* font) {
  const CMapNameTD* row = FindCMap(name);
  if (row == nullptr) return false;
  if (font != nullptr) font->vertical = (row->flags & kCMapVertical) != 0 ? 1 : 0;
  return true;
}

// The font may be null here, in which case just the converter name is delivered. A true answer
// means a table row was found, so "encodeobj" fills out and still answers false.
bool GetCMapConverterName(char (&out)[32], const std::string& name, FontTD* font) {
  if (const CMapNameTD* row = FindCMap(name)) {
    if (font != nullptr) font->vertical = (row->flags & kCMapVertical) != 0 ? 1 : 0;
    CopyFixedField(out, row->converterName);
    return true;
  }
  if (name == "encodeobj") CopyFixedField(out, "encodeobj");
  return false;
}

// Works from the row kept on the font, so unlike GetCMapConverterName it needs a font that is not
// null.
bool GetFontConverterName(char (&out)[32], FontTD* font) {
  FindEncodingRows(font);
  if (const CMapNameTD* row = font->encodingCMap) {
    font->vertical = (row->flags & kCMapVertical) != 0 ? 1 : 0;
    CopyFixedField(out, row->converterName);
    return true;
  }
  if (font->encodingName == "encodeobj") CopyFixedField(out, "encodeobj");
  return false;
}

void SetTextLanguage(const FontListTD& fonts, TextItemTD* item) {
  if (item->fontIndex < 0 || static_cast<size_t>(item->fontIndex) >= fonts.size()) return;
  FontTD* font = fonts[static_cast<size_t>(item->fontIndex)];
  if (font == nullptr) return;
  // The font's direction is the fallback. When the encoding has a language row, that row's flag
  // replaces it below, even a 0 over the font's 1; without a row the item's language name is left
  // alone.
  item->vertical = static_cast<uint8_t>(font->vertical);
  FindEncodingRows(font);
  const EncodingLanguageTD* row = font->encodingLanguage;
  if (row == nullptr) return;
  CopyFixedField(item->languageName, FixedFieldText(row->language));
  item->vertical = row->vertical;
}

void NormalizeLanguageName(std::string* language) {
  static const char* const kWords[] = {"English", "Japanese", "Chinese", "Korean"};
  // Guards the three-letter comparison below from reading past the text.
  if (language->size() < 3) return;
  for (const char* word : kWords) {
    bool same = true;
    for (size_t i = 0; i < 3; ++i) {
      // tolower is undefined for negative values, so bytes above 127 must pass through unsigned
      // char.
      const auto a = static_cast<unsigned char>((*language)[i]);
      const auto b = static_cast<unsigned char>(word[i]);
      if (std::tolower(a) != std::tolower(b)) same = false;
    }
    // Three letters decide: "japan" becomes "Japanese", and "ChineseT" becomes "Chinese".
    if (same) {
      *language = word;
      return;
    }
  }
}

std::string GetOrderingRegistryName(int32_t orderingKind, const std::string& language) {
  // The numbers are those OrderingKind gives in the CID font reader; its 6, for an ordering it
  // does not recognise, falls through to the language. Language names are compared exactly, so
  // "korean" gets the Japanese default.
  switch (orderingKind) {
    case 1: return "ADOBE-JAPAN-1";
    case 2: return "ADOBE-JAPAN-2";
    case 3: return "ADOBE-GB-1";
    case 4: return "ADOBE-KS-1";
    case 5: return "ADOBE-CNS-1";
    default: break;
  }
  if (language == "Chinese") return "ADOBE-GB-1";
  if (language == "ChineseT") return "ADOBE-CNS-1";
  if (language == "Korean") return "ADOBE-KS-1";
  return "ADOBE-JAPAN-1";
}

std::string GetDefaultCMapForLanguage(FontTD* font, const std::string& language) {
  std::string name = "90MS-RKSJ-H";
  if (language == "Chinese") {
    name = "GBK-EUC-H";
  } else if (language == "ChineseT") {
    name = "ETen-B5-H";
  } else if (language == "Korean") {
    name = "KSC-EUC-H";
  } else if (language == "English") {
    name = "WinAnsiEncoding";
  }
  (void)LookupPredefinedCMap(name, font);
  return name;
}
