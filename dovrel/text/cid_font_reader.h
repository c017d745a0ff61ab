#pragma once
// Readers of a Type0 font's descendant, its CIDSystemInfo, ToUnicode maps
// and embedded CMaps. All work on the last font of the document's list.

#include <cstdint>
#include <vector>

struct DocContextTD;
struct ByteBufferTD;
struct FontTD;
struct CidWidthEntryTD;

// Value reader for DescendantFonts or its first element.
int ReadCIDFontDict(DocContextTD* ctx);
// Value reader for a CIDSystemInfo dictionary (made when the font has no
// CID font yet); sets the font's ordering kind.
int ReadCIDSystemInfo(DocContextTD* ctx);
// Value reader for CIDToGIDMap: a stream becomes the font's map; a name
// (Identity) or a stream that cannot be read leaves none.
int ReadCIDToGIDMap(DocContextTD* ctx);
// Reads a W (valuesPerRange 1) or W2 (3) array at the current position.
int ReadCidWidthArray(DocContextTD* ctx, std::vector<CidWidthEntryTD>* entries, int32_t valuesPerRange);
// Reads the ToUnicode stream referenced at the current position into the
// font's entries. A value that is not a reference, or a stream that cannot
// be read, leaves the entries as they were. 0 or the error of the visit.
int ReadToUnicodeStream(DocContextTD* ctx, FontTD* font);
// Parses the bfchar and bfrange mappings of a ToUnicode CMap into the
// font's entries, sorted by source code. 0; 5000 out of memory.
int ParseToUnicodeCMap(DocContextTD* ctx, FontTD* font, int32_t length, const uint8_t* data);
// Parses the decoded bytes of an embedded CMap used as a Type0 font's
// /Encoding. The font's encoding name holds Identity-H or Identity-V (by
// its WMode) when this is called; the parsed CMap then maps its codes.
int ParseEmbeddedCMap(DocContextTD* ctx, FontTD* font, const ByteBufferTD& data);
