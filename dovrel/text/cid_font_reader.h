#pragma once
// Readers of a Type0 font's descendant, its CIDSystemInfo, ToUnicode maps
// and embedded CMaps. All work on the last font of the document's list.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "object/status.h"

struct FileContextTD;
struct ByteBufferTD;
struct FontTD;
struct CidWidthEntryTD;
class PdfValue;
class ResolvedValue;

// Readers of an entry's value as written (a reference followed one step,
// one that leads nowhere counting as an absent entry), `within` the object
// that holds it. They fill `font`.

// DescendantFonts: only the first descendant is read. keepPrograms as for
// ReadFontDescriptor.
Status ReadCIDFontDict(FileContextTD* ctx, bool keepPrograms, FontTD* font, const PdfValue& entry,
                       const ObjRefTD& within);
// A CIDSystemInfo dictionary (the font's CID font made when it has none
// yet); sets the font's ordering kind.
Status ReadCIDSystemInfo(FileContextTD* ctx, FontTD* font, const PdfValue& entry, const ObjRefTD& within);
// CIDToGIDMap: a stream becomes the font's map; a name (Identity) or a
// stream that cannot be read leaves none.
Status ReadCIDToGIDMap(FileContextTD* ctx, FontTD* font, const PdfValue& entry, const ObjRefTD& within);
// A W (valuesPerRange 1) or W2 (3) array.
Status ReadCidWidthArray(const ResolvedValue& value, std::vector<CidWidthEntryTD>* entries, int32_t valuesPerRange);
// The ToUnicode stream a reference names, into the font's entries. A value
// that is no reference, or a stream that cannot be read, leaves the entries
// as they were. 0 or the code of entering the object.
int ReadToUnicodeStream(FileContextTD* ctx, FontTD* font, const PdfValue& entry);
// Parses the bfchar and bfrange mappings of a ToUnicode CMap into the
// font's entries, sorted by source code. 0; 5000 out of memory.
int ParseToUnicodeCMap(FontTD* font, int32_t length, const uint8_t* data);
// Parses the decoded bytes of an embedded CMap used as a Type0 font's
// /Encoding. The font's encoding name holds Identity-H or Identity-V (by
// its WMode) when this is called; the parsed CMap then maps its codes.
int ParseEmbeddedCMap(FontTD* font, const ByteBufferTD& data);
