#pragma once
// Measuring shown text: each code's width in its font (Widths, a standard
// font's widths, or a CID font's W and DW), character and word spacing,
// scaled by the text matrix, size and horizontal scaling; the run's advance
// and the end position of every glyph.

#include <cstdint>

#include <dovrel/pdf_content.h>  // TxtTD

#include "bytes/status.h"

struct CidFontTD;
class FontListTD;
struct FontTD;
struct TextTablesTD;
struct ToUnicodeEntryTD;

// Measures the run's bytes in its font of the document's list, with the
// text tables' scratch and position blocks: adds the advance, sets the glyph
// and space counts and replaces the glyph end positions (one float per
// glyph, from the run's start along the writing direction). kNoMemory when
// the positions cannot be allocated. A run without bytes or whose font
// index names no font is left alone.
[[nodiscard]] Status AdvanceTextMatrix(TextTablesTD& text, TxtTD* run);

// Adds a simple font's width for a code to *sum.
void GetGlyphWidth(const FontTD* font, int32_t code, float* sum);

// The standard font (0..13) whose widths stand in for a font without Widths.
void FindStandardWidths(const FontListTD& fonts, int32_t fontIndex, int32_t* standardIndex);

// The width of a code of a CID-keyed font into *width (left as it was when
// nothing gives one, except Type3 and a Type0 font without its CID font,
// which give 0). codeLength: the code's byte count (1 or 2).
void GetCidWidth(const FontTD* font, uint16_t code, int32_t codeLength, int32_t* width);

// Lays the CID font's W entries out as spans ordered by CID so that looking
// a width up costs a binary search, however many entries W holds and
// however wide they are. Without room lookups walk W as before.
void IndexCidWidths(CidFontTD* cid);

// Whether a byte starts a two-byte code of the font.
[[nodiscard]] bool IsTwoByteCodeLead(const FontTD* font, int32_t byte);

// The single value the font's sorted ToUnicode entries give for a code of
// codeLength bytes (1 or 2); *other receives the value of an entry whose
// source is of the other length.
[[nodiscard]] int32_t LookupToUnicodeValue(const FontTD* font, const ToUnicodeEntryTD* entries, int32_t count,
                                           uint16_t code, int32_t codeLength, uint16_t* other);
