#pragma once
// Lookups over the constant encoding tables (glyph names, predefined CMaps,
// encoding languages) and the small operations that name a font's CMap,
// converter and language.

#include <cstdint>
#include <string>

class FontListTD;
struct FontTD;
struct TextItemTD;

// Internal code of a glyph name; 0 when the name is unknown or leaves the
// code unset. *known tells the two apart.
uint8_t GlyphCodeForName(const std::string& name, bool* known);

// Whether the name is a predefined CMap; the font's vertical field then takes
// the CMap's writing direction. False for an empty or unknown name.
[[nodiscard]] bool LookupPredefinedCMap(const std::string& name, FontTD* font);

// For a predefined CMap: sets the font's vertical field, copies the
// converter name into out (32 bytes) and answers true. "encodeobj" is copied
// and answers false; any other name answers false and leaves out.
bool GetCMapConverterName(char (&out)[32], const std::string& name, FontTD* font);
// GetCMapConverterName for the font's own encoding name.
bool GetFontConverterName(char (&out)[32], FontTD* font);

// The item's vertical flag and language from the font at its font index.
void SetTextLanguage(const FontListTD& fonts, TextItemTD* item);

// "eng..." -> "English", "jap..." -> "Japanese", "chi..." -> "Chinese",
// "kor..." -> "Korean" (first three letters, any case); else unchanged.
void NormalizeLanguageName(std::string* language);

// Registry-ordering name of an ordering kind, or of the language when the
// kind says nothing.
std::string GetOrderingRegistryName(int32_t orderingKind, const std::string& language);

// The default CMap of a language (also setting the font's vertical field
// when it is a predefined CMap).
std::string GetDefaultCMapForLanguage(FontTD* font, const std::string& language);
