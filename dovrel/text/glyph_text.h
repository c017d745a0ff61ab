#pragma once
// The text a glyph stands for, found from its name: the library's glyph
// names, the names of the Symbol font, Greek and mathematical glyphs and
// TeX's fonts, uniXXXX and uXXXX(XX) names, and ligatures spelt out as their
// letters (ff, fi, fl, ffi, ffl, and f_f_i-style names) as the code tables
// spell fi and fl.

#include <cstdint>
#include <string_view>

struct GlyphTextTD {
  uint16_t units[3] = {};  // UTF-16
  uint8_t count = 0;       // 0: no text known
};

GlyphTextTD GlyphTextForName(std::string_view name);

// Whether the glyph list gives the name another character than the code
// tables' internal code for it does (Scaron is U+0160, not the minus
// sign its internal code stands for): such a name's text comes from its
// name.
bool GlyphListOverridesCode(std::string_view name);
