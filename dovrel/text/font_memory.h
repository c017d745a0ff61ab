#pragma once
// The memory the document's fonts hold, against a bound that grows with
// the file's size (text_bounds.h): fonts are kept until the document's
// end, so a file naming many of them would otherwise hold memory by their
// count, not its size.

#include <cstdint>

#include "text/text_bounds.h"

struct FontTD;

struct FontMemoryTD {
  int64_t held = 0;
  int64_t bound = kFontMemoryBaseBytes;
};

// The bound for a file of fileBytes bytes (a size that cannot be learnt
// counts as none); what is held stays.
void SetFontMemoryBound(FontMemoryTD& memory, int64_t fileBytes);
// What a read font keeps until the document ends, its exported row included.
[[nodiscard]] int64_t FontFootprint(const FontTD& font);
// Counts a font read into the list.
void ChargeFont(FontMemoryTD& memory, const FontTD& font);
// Whether no further font may be read.
[[nodiscard]] inline bool FontMemorySpent(const FontMemoryTD& memory) { return memory.held >= memory.bound; }
