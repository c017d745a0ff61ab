#pragma once
// Constant tables that tie a font's encoding or CMap name to the decoding of
// its text: the five base tables (font code -> internal single-byte code,
// 0 = none), the glyph-name table, the predefined-CMap table and the
// encoding-language table. The document builds its lookup maps from the last
// three when it is opened.

#include <cstddef>
#include <cstdint>

// A predefined CMap: name, flags (0x100 vertical writing), and the name its
// text is converted under.
struct CMapNameTD {
  const char* name = nullptr;
  uint32_t flags = 0;
  const char* converterName = nullptr;
};
constexpr uint32_t kCMapVertical = 0x100;

struct EncodingLanguageTD {
  char name[64] = {};
  char language[16] = {};
  uint8_t vertical = 0;
};

// Glyph name -> internal code (0: the name leaves a code unset).
struct GlyphNameTD {
  const char* glyphName = nullptr;
  uint8_t code = 0;
};

extern const uint8_t kWinAnsiCodes[256];
extern const uint8_t kDefaultCodes[256];   // when no base encoding applies
extern const uint8_t kPdfDocCodes[256];
extern const uint8_t kMacRomanCodes[256];
extern const uint8_t kMacExpertCodes[256];

constexpr size_t kGlyphNameCount = 379;
constexpr size_t kCMapNameCount = 58;
constexpr size_t kEncodingLanguageCount = 64;
extern const GlyphNameTD kGlyphNames[kGlyphNameCount];  // sorted by name, byte order
extern const CMapNameTD kCMapNames[kCMapNameCount];
extern const EncodingLanguageTD kEncodingLanguages[kEncodingLanguageCount];
