#pragma once
// Reading font dictionaries into the document's font list. The readers are
// value readers (ReadResolvedValue hands them the value); every sub-reader
// fills the last font of the list.

#include <cstdint>
#include <string>

struct DocContextTD;
struct FontTD;
struct FontDescriptorTD;
struct ByteBufferTD;

// Value reader for the value of a /Font key of a resource dictionary: reads
// each font once per object and registers every key for the current page.
// 0 at the end of the walk, or a read failure (a failing font is dropped,
// never reported).
int ReadFontResources(DocContextTD* ctx);

// Registers, for the current page, the fonts that the /Font entry of an
// already read resource dictionary names. 0; 1 when it has no /Font; or the
// failure of entering the object.
int ReadPageFonts(DocContextTD* ctx, const char* key, int32_t objectNumber, int32_t generation);

// Value reader for one font dictionary; appends the font first.
int ReadFontDictionary(DocContextTD* ctx);

// Index of the first font with that object; 0 when none (index 0 is a
// standard font, so 0 means not found).
int32_t FindFontByObject(const DocContextTD* ctx, int32_t objectNumber, int32_t generation);

// Enters (name, page) -> index in the font-resource map unless present.
void RegisterFontResource(DocContextTD* ctx, const std::string& name, int32_t page, int32_t index);

// ---- sub-readers (value readers over the last font) ----
int ReadFontDescriptor(DocContextTD* ctx);
int ReadFontProgram(DocContextTD* ctx);
// The program stream at the input (its dictionary's lengths and subtype go
// into descriptor), decoded into *out.
int ReadFontProgramStream(DocContextTD* ctx, FontDescriptorTD& descriptor, ByteBufferTD* out);
// The value of a FontFile key: the program read through ReadFontProgram, or
// with OPENOPT_NO_FONT_PROGRAMS its dictionary alone (no program bytes kept).
int ReadFontFileValue(DocContextTD* ctx);
int ReadWidthsArray(DocContextTD* ctx);
int ReadFontMatrix(DocContextTD* ctx);
int ReadFontBBox(DocContextTD* ctx);
int ReadEncodingDict(DocContextTD* ctx);
int ReadDifferencesArray(DocContextTD* ctx);

// Copies the base entry into every code-table entry that is 0.
void FillUnsetCodes(uint8_t* codeTable, const uint8_t* baseTable);
// Kind from the Subtype by prefix ("Type1C" is Type1); the name goes into
// the description's Subtype field (cut to 15 characters).
void SetFontKindFromSubtype(FontTD* font, const std::string& subtype);
