#pragma once
// Records of the text and font subsystem that the document context holds.
// Only the fields the document life cycle touches exist so far; the font
// readers and the text converter add theirs when they are written.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_content.h>  // TxtTD, TextItemTD
#include <dovrel/pdf_document.h>
#include <dovrel/pdf_font.h>  // FontTblDataTD, FontTblTD
#include <dovrel/pdf_graphics.h>

#include "bytes/byte_buffer.h"

struct DocContextTD;

// A predefined CMap: name, flags, name of its converter encoding.
struct CMapNameTD {
  const char* name = nullptr;
  int32_t flags = 0;
  const char* converterName = nullptr;
};

struct EncodingLanguageTD {
  char name[64] = {};
  char language[16] = {};
  uint8_t vertical = 0;
};

struct GlyphNameTD {
  const char* glyphName = nullptr;
  int32_t code = 0;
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

// A font's CMap (embedded or predefined).
struct CMapRecordTD {
  std::vector<std::string> names;
  ByteBufferTD data{};
};

// The descendant font of a Type0 font.
struct CidFontRecordTD {
  std::string baseFont, registry, ordering, subtype;
  std::vector<std::string> entries;
  std::vector<std::vector<int32_t>> widthRuns;
  CMapRecordTD cmap;
};

struct FontTD {
  int32_t kind = 0;                   // 3: Type3
  FontTblDataTD table;
  ObjRefTD ref{};                     // the font object
  int64_t charProcsPosition = 0;      // where its /CharProcs value stands
  ByteBufferTD widths{};
  CMapRecordTD cmap;
  CidFontRecordTD cidFont;
  std::vector<std::string> entries;
  ByteBufferTD program{};             // embedded font program
  ByteBufferTD toUnicode{};
  int32_t toUnicodeCount = 0;
  DocContextTD* type3Context = nullptr;  // made when its glyphs are first needed; freed at page end
  std::vector<Type3GlyphTD> type3Glyphs;
};

// The character-set converter of the document: opened by the first text
// conversion, closed by Pdf_FileEnd.
struct TextConverterTD {
  void* descriptor = nullptr;
  FileOpenOptionTD target;            // encoding, language and converter words
  int32_t openWord = 0;               // above 0 while open
};

// Frees the buffers a font owns (not its Type3 sub-context, not the font).
void FreeFontBuffers(FontTD* font);
// Frees every text run of the page (buffers, owned block, run) and empties the list.
void FreeTextRuns(DocContextTD* ctx);
