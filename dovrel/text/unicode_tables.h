#pragma once
// The text converter's two Unicode tables: internal single-byte code (what a
// font's code table yields) -> Unicode. A value above 0xFFFF holds two
// UTF-16 units, the first in the upper 16 bits.

#include <cstdint>

extern const uint32_t kStandardUnicode[256];
extern const uint32_t kWinAnsiUnicode[256];

// The table a document of this language reads single-byte text through:
// WinAnsi for a language beginning with "English", else the standard table.
const uint32_t* UnicodeTableForLanguage(const char* language);
