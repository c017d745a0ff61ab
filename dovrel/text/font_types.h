#pragma once
// Records of the text and font subsystem that the document context holds:
// one FontTD per font of the document (the standard fonts first), its
// descriptor, the key of the font-resource map, Type3 glyphs and the text
// converter.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_content.h>  // TxtTD, TextItemTD
#include <dovrel/pdf_document.h>
#include <dovrel/pdf_font.h>  // FontTblDataTD, FontTblTD

struct CMapNameTD;
struct EncodingLanguageTD;
#include <dovrel/pdf_graphics.h>

#include "bytes/byte_buffer.h"
#include "object/object_resolver.h"
#include "resvault/resvault.h"  // PredefinedCMapTD
#include "text/cid_font.h"
#include "text/encoding_tables.h"
#include "text/glyph_text.h"
#include "text/text_converter.h"
#include "text/type3_context.h"

struct PageRunTD;
class RunBufferPoolTD;
class TextRunStoreTD;

// How a font's run bytes are decoded.
enum FONT_DECODING : int32_t {
  FONT_DECODING_PROGRAM = 0,     // through the embedded program
  FONT_DECODING_TOUNICODE = 1,
  FONT_DECODING_STANDARD = 2,    // one of the 14 standard fonts
  FONT_DECODING_CODE_TABLE = 3,
  FONT_DECODING_CMAP = 4,        // a predefined CMap
};

// From the Subtype.
enum FONT_KIND : int32_t {
  FONT_KIND_NONE = 0,
  FONT_KIND_TYPE0 = 1,
  FONT_KIND_TYPE1 = 2,           // also MMType1, CIDFontType0
  FONT_KIND_TYPE3 = 3,
  FONT_KIND_TRUETYPE = 4,        // also CIDFontType2
};

// flags word of a font read beyond page 65,535: its map entries are ignored
// unless the current page lies beyond the page count.
constexpr uint32_t kFontOutOfPage = 255;
constexpr uint32_t kFontFlagJapan1 = 0x1;
constexpr uint32_t kFontFlagGB1 = 0x2;

struct FontDescriptorTD {
  int32_t flags = 0;
  int32_t avgWidth = 0;
  int32_t maxWidth = 0;
  int32_t missingWidth = 0;
  int32_t embedded = 0;          // FontFile or FontFile2 named
  int32_t length = 0, length1 = 0, length2 = 0, length3 = 0;
  int32_t fontFileKind = 1;      // 1 FontFile (also none named), 2 FontFile2, 3 FontFile3
  int32_t programSubtype = 1;    // 2 CIDFontType0C, else 1
  // Decoded bytes of the first program read; shared with every font naming
  // the same stream. Null when none was kept.
  std::shared_ptr<const OwnedByteBuffer> program;
  ObjRefTD programRef{};         // the program's stream when its bytes were not kept
};

// A font's row of the exported table while the font is read: the row's
// fields, with only the glyph slots its Differences fill (a row holds 256,
// ten kilobytes that most fonts never use). WriteFontRow makes the row.
struct FontDescriptionTD {
  int32_t flags = -1;
  char baseFont[32] = {};
  char subtype[16] = {};
  float ascent = 0.0f;
  float descent = 0.0f;
  int16_t fontWeight = 0;
  int32_t italicAngle = 0;
  int32_t dw2[2] = {880, -1000};
  int32_t fontFileKind = 0;
  int32_t programLength = 0;
  int32_t programCapacity = 0;
  int32_t programPosition = 0;
  uint8_t* program = nullptr;
  int32_t programSubtype = 0;
  int32_t decodability = 0;
  char encodingName[256] = {};
  std::vector<GlyphSlotTD> glyphs;  // slot k holds the k-th name; at most 256
  float fontBBox[4] = {};
  MatrixTD fontMatrix{};
  int32_t cidToGidLength = 0;
  int32_t cidToGidCapacity = 0;
  int32_t cidToGidPosition = 0;
  uint8_t* cidToGid = nullptr;

  // Slot k, made (with those before it) when the font has fewer. May throw
  // std::bad_alloc.
  GlyphSlotTD& Slot(size_t k);
  // The name of slot k, empty for a slot not made.
  [[nodiscard]] const char* SlotName(size_t k) const { return k < glyphs.size() ? glyphs[k].glyphName : ""; }
};

// One glyph procedure of a Type3 font, as its sub-context recorded it.
struct Type3GlyphTD {
  char glyphName[32] = {};
  int32_t firstSequence = 0;
  int32_t lastSequence = 0;
  float width = 0.0f;
  int32_t word = 0;
  float llx = 0.0f, lly = 0.0f, urx = 0.0f, ury = 0.0f;
};

struct FontTD {
  int32_t objectNumber = 0;      // of the font dictionary; 0 for a direct one and the standard fonts
  int32_t generation = 0;
  std::string resourceName;      // key that named the font ("F1"), or its /Name
  uint32_t flags = 0;            // kFontFlagJapan1, kFontFlagGB1, or kFontOutOfPage
  int32_t decoding = 0;          // FONT_DECODING
  int32_t kind = 0;              // FONT_KIND
  std::string matchName;         // BaseFont with #xx escapes decoded
  int32_t standardWidthsRow = -1;  // FindStandardWidths' answer for this font once asked, -1 before
  int32_t firstChar = 0;
  int32_t lastChar = 0;
  std::vector<uint16_t> widths;  // lastChar - firstChar + 1 values; empty without /Widths
  std::vector<float> widthByByte;  // what each byte adds to a run's width: 256 once a run is measured by widths
  std::string encodingType;      // /Type of an Encoding dictionary; built-in encoding of a standard font
  std::string encodingName;      // /Encoding name, BaseEncoding or CMap name; "encodeobj" for a bare dictionary
  // The table rows of encodingName (null when none), found once the font is
  // first used in a text object: a page shows many strings in a few fonts.
  bool encodingRowsFound = false;
  const CMapNameTD* encodingCMap = nullptr;
  const EncodingLanguageTD* encodingLanguage = nullptr;
  std::unique_ptr<CidFontTD> cidFont;
  int32_t vertical = 0;
  int32_t italicAngle = 0;
  std::unique_ptr<PredefinedCMapTD> predefinedCMap;
  std::shared_ptr<const resvault::CMapTD> embeddedCMap;  // an /Encoding CMap stream, parsed
  int32_t page = -1;             // page on which the font was last read or registered
  int32_t orderingKind = 0;      // 1 Japan1, 2 Japan2, 3 GB, 4 Korea, 5 CNS, 6 other
  std::unique_ptr<FontDescriptorTD> descriptor;
  // A read font's row of the exported table, complete when its reading ends
  // and handed over to the table when the row is written there (a Type3 font
  // keeps it for its glyph names). A standard font has none: its row is the
  // default one under its name.
  std::unique_ptr<FontDescriptionTD> description;
  MatrixTD matrix{};             // FontMatrix as read
  Type3ContextPtr type3Context;  // made when its glyphs are first needed; reset at page end
  std::vector<Type3GlyphTD> type3Glyphs;  // name the sub-context's items: cleared with it
  ResolvedValue charProcs;       // Type3: the CharProcs dictionary, parsed, until its glyphs are read
  uint8_t codeTable[256] = {};   // font code -> internal code; 0 unset
  const uint32_t* unicodeTable = nullptr;  // internal code -> Unicode (text/unicode_tables.h; not owned)
  ToUnicodeMapTD toUnicode;
  std::vector<OneByteUnicodeTD> oneByteUnicode;
  // 256 when glyph names give codes text beyond the code table: names the
  // glyph list lacks, or the program's own encoding (text/program_encoding.h).
  std::vector<GlyphTextTD> codeText;  // 256 slots once a run is decoded through toUnicode
  std::shared_ptr<const OwnedByteBuffer> cidToGid;  // decoded CIDToGIDMap (the description points at it)

  FontTD() = default;
  FontTD(const FontTD&) = delete;
  FontTD& operator=(const FontTD&) = delete;

  // The width of a code from /Widths; false when the code lies outside
  // FirstChar..LastChar or the font has no widths.
  [[nodiscard]] bool WidthOf(int32_t code, uint16_t* width) const;
};

// Key of the font-resource map: the resource name and the page it was named on.
struct FontKeyTD {
  std::string name;
  int32_t page = 0;
};
// Page first, then the name by unsigned bytes (a prefix orders first).
bool FontKeyLess(const FontKeyTD& a, const FontKeyTD& b);
struct FontKeyOrder {
  bool operator()(const FontKeyTD& a, const FontKeyTD& b) const { return FontKeyLess(a, b); }
};
using FontResourceMapTD = std::map<FontKeyTD, int32_t, FontKeyOrder>;

// Name of the first glyph slot given for that code; empty when none, or
// when the font no longer holds its description (see FontTD::description).
std::string GlyphNameForCode(const FontTD* font, int32_t code);
// Writes the font's row of the exported table over *row (every byte of it).
void WriteFontRow(const FontTD& font, FontTblDataTD* row);
// Frees every text run of a page (its buffers and blocks back to the pool,
// the run to its store) and empties the list.
void FreeTextRuns(std::vector<PageRunTD*>& runs, TextRunStoreTD& store, RunBufferPoolTD& buffers);
