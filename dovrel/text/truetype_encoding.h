#pragma once
// The encoding of a TrueType program: each code's glyph through its (3,0)
// cmap (codes at 0xF000 + code, or the code itself) or else its (1,0) cmap,
// named by the 'post' table (format 1 or 2).

#include <cstddef>
#include <cstdint>

#include "text/glyph_names.h"

// False when the program is damaged or gives no glyph names.
bool ReadTrueTypeEncoding(const uint8_t* data, size_t size, GlyphNamesTD* names);
