#pragma once
// A simple font's codes named by glyph: what an embedded program's own
// encoding gives (an empty name: the code names no glyph).

#include <array>
#include <string>

using GlyphNamesTD = std::array<std::string, 256>;
