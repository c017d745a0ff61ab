#pragma once
// Readers of a Type0 font's descendant, its CIDSystemInfo, ToUnicode maps
// and embedded CMaps. All work on the last font of the document's list.

#include <cstdint>

struct DocContextTD;
struct ByteBufferTD;
struct FontTD;

// Value reader for DescendantFonts or its first element.
int ReadCIDFontDict(DocContextTD* ctx);
// Value reader for a CIDSystemInfo dictionary (the font's CID font exists).
int ReadCIDSystemInfo(DocContextTD* ctx);
// Reads the ToUnicode stream referenced at the current position into the
// font's entries.
int ReadToUnicodeStream(DocContextTD* ctx, FontTD* font);
// Parses the decoded bytes of an embedded CMap used as a Type0 font's
// /Encoding. The font's encoding name holds Identity-H or Identity-V (by
// its WMode) when this is called; a parser may replace it.
int ParseEmbeddedCMap(DocContextTD* ctx, FontTD* font, const ByteBufferTD& data);
