#pragma once
// The encoding of a CFF (Type1C) program: its standard or expert encoding,
// or its own (formats 0 and 1, with supplements), each code named through
// the charset (formats 0 to 2 and the ISOAdobe charset) and the string
// index. CID-keyed programs have no such encoding.

#include <cstddef>
#include <cstdint>

#include "text/glyph_names.h"

// False when the program is damaged, CID-keyed, or names no glyph.
bool ReadCffEncoding(const uint8_t* data, size_t size, GlyphNamesTD* names);
