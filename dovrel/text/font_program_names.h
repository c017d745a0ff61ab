#pragma once
// Constant glyph-name tables that embedded font programs refer to: the
// standard and expert encodings (code -> glyph name, null for none) and the
// CFF standard strings (string id -> glyph name) and the Macintosh glyph
// order of TrueType 'post' tables.

#include <cstddef>

extern const char* const kStandardEncodingNames[256];
extern const char* const kExpertEncodingNames[256];
constexpr size_t kCffStandardStringCount = 391;
extern const char* const kCffStandardStrings[kCffStandardStringCount];
constexpr size_t kMacGlyphNameCount = 258;
extern const char* const kMacGlyphNames[kMacGlyphNameCount];
