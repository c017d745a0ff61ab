#pragma once
// Reading font dictionaries into the document's font list. The font
// dictionaries, their entries and the arrays they hold are read as values.

#include <cstdint>
#include <functional>
#include <string>

#include <dovrel/pdf_basic_types.h>

#include "bytes/status.h"
#include "text/font_types.h"  // FontResourceMapTD

class FontListTD;
struct FileContextTD;
struct FontTD;
struct FontDescriptorTD;
struct ByteBufferTD;
struct TextTablesTD;
struct FontStreamCacheTD;
class PdfValue;

// What reading fonts needs of a document: the file to follow references
// in, the text tables fonts are read into, the page their resource names
// are registered for, whether font programs are kept, and the reader of a
// Type3 font's glyph procedures (they are content: the layer that
// interprets content runs them; none leaves them unread).
struct FontReadTD {
  FileContextTD* file;
  TextTablesTD& text;
  int32_t page;
  bool keepPrograms;
  std::function<Status(FontTD*)> readType3Glyphs;
};

// A /Font dictionary of a resource dictionary, taken as a value; `within`
// is the object that holds it. Reads each font once per object and
// registers every key for the current page. A failing font is dropped;
// kNoMemory, the font dropped, when memory ran out, else kOk. standIns, if
// given, gains how many fonts were registered as Helvetica in place of their
// own, past the fonts' memory bound (text_bounds.h).
Status ReadFontResourceValue(const FontReadTD& read, const PdfValue& fonts, const ObjRefTD& within,
                             int32_t* standIns = nullptr);

// Registers, for the current page, the fonts that the /Font entry of an
// already read resource dictionary names. kNotApplicable when it has no
// /Font; or the failure of entering the object.
Status ReadPageFonts(const FontReadTD& read, const char* key, int32_t objectNumber, int32_t generation);


// Index of the first font with that object; 0 when none (index 0 is a
// standard font, so 0 means not found).
int32_t FindFontByObject(const FontListTD& fonts, int32_t objectNumber, int32_t generation);

// Enters (name, page) -> index in the font-resource map unless present.
void RegisterFontResource(FontResourceMapTD& resources, const std::string& name, int32_t page, int32_t index);

// ---- sub-readers ----
// Each takes an entry's value with its references followed (a lookup's
// answer): one that leads nowhere counts as an absent entry. They fill
// `font`.
// keepPrograms: the decoded program bytes stay in the descriptor (not so
// when the document was opened without font programs). streams, when given,
// shares a program stream another font decoded.
Status ReadFontDescriptor(FileContextTD* ctx, bool keepPrograms, FontTD* font, const ResolvedValue& value,
                          FontStreamCacheTD* streams = nullptr);
// The program stream object ref (its dictionary's lengths and subtype go
// into descriptor), decoded into *out.
Status ReadFontProgramObject(FileContextTD* ctx, const ObjRefTD& ref, FontDescriptorTD& descriptor, ByteBufferTD* out);
Status ReadWidthsArray(FontTD* font, const ResolvedValue& value);
// kOk; kNotApplicable when the value is no array of six (four) numbers.
Status ReadFontMatrix(FontTD* font, const ResolvedValue& value);
Status ReadFontBBox(FontTD* font, const ResolvedValue& value);
// streams, when given, shares an embedded CMap another font parsed.
Status ReadEncodingDict(FileContextTD* ctx, FontTD* font, const ResolvedValue& value,
                        FontStreamCacheTD* streams = nullptr);
Status ReadDifferencesArray(FontTD* font, const ResolvedValue& value);

// Copies the base entry into every code-table entry that is 0.
void FillUnsetCodes(uint8_t* codeTable, const uint8_t* baseTable);
// Kind from the Subtype by prefix ("Type1C" is Type1); the name goes into
// the description's Subtype field (cut to 15 characters).
void SetFontKindFromSubtype(FontTD* font, const std::string& subtype);
