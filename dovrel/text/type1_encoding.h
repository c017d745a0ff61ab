#pragma once
// The encoding a Type 1 program gives itself in its clear-text part:
// "/Encoding StandardEncoding def" or an array filled by
// "dup <code> /<name> put" entries.

#include <cstddef>
#include <cstdint>

#include "text/glyph_names.h"

// False when the clear text names no encoding; a damaged entry is passed over.
bool ReadType1Encoding(const uint8_t* data, size_t size, GlyphNamesTD* names);
