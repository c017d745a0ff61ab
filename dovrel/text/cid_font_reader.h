#pragma once
// Readers of a Type0 font's descendant, its CIDSystemInfo, ToUnicode maps
// and embedded CMaps. All work on the last font of the document's list.

#include <cstdint>
#include <memory>
#include <vector>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"

struct FileContextTD;
struct ByteBufferTD;
struct FontTD;
struct CidWidthEntryTD;
struct FontStreamCacheTD;
class PdfValue;
class ResolvedValue;
namespace resvault {
struct CMapTD;
}

// Readers of an entry's value with its references followed (a lookup's
// answer; one that leads nowhere counts as an absent entry). They fill
// `font`.

// DescendantFonts: only the first descendant is read. keepPrograms as for
// ReadFontDescriptor.
// streams, when given, holds what fonts share (here the CIDToGIDMap).
Status ReadCIDFontDict(FileContextTD* ctx, bool keepPrograms, FontTD* font, const ResolvedValue& value,
                       FontStreamCacheTD* streams = nullptr);
// A CIDSystemInfo dictionary (the font's CID font made when it has none
// yet); sets the font's ordering kind.
Status ReadCIDSystemInfo(FontTD* font, const ResolvedValue& value);
// CIDToGIDMap: a stream becomes the font's map; a name (Identity) or a
// stream that cannot be read leaves none.
Status ReadCIDToGIDMap(FileContextTD* ctx, FontTD* font, const ResolvedValue& value,
                       FontStreamCacheTD* streams = nullptr);
// A W (valuesPerRange 1) or W2 (3) array.
Status ReadCidWidthArray(const ResolvedValue& value, std::vector<CidWidthEntryTD>* entries, int32_t valuesPerRange);
// The ToUnicode stream a value leads to, into the font's entries. A value
// that is no stream object, or a stream that cannot be read, leaves the
// entries as they were. The status of reaching the object or reading its
// body. streams, when given, shares what another font parsed.
Status ReadToUnicodeStream(FileContextTD* ctx, FontTD* font, const ResolvedValue& value,
                           FontStreamCacheTD* streams = nullptr);
// Parses the bfchar and bfrange mappings of a ToUnicode CMap into the
// font's entries, sorted by source code. kNoMemory out of memory (what was
// read stays).
Status ParseToUnicodeCMap(FontTD* font, int32_t length, const uint8_t* data);
// Parses the decoded bytes of an embedded CMap used as a Type0 font's
// /Encoding. The font's encoding name holds Identity-H or Identity-V (by
// its WMode) when this is called; the parsed CMap then maps its codes. A
// CMap that cannot be parsed leaves the font as it was.
void ParseEmbeddedCMap(FontTD* font, const ByteBufferTD& data);
// The same CMap parsed on its own; null when it maps nothing.
std::shared_ptr<const resvault::CMapTD> ParseEmbeddedCMap(const ByteBufferTD& data);
