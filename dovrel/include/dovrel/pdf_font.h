#pragma once
// The document's font table as the converter reads it (Pdf_MakeFontTblData).
// Field order, widths and signedness are fixed; pointers are native, so the
// record is larger on 64-bit hosts than its 32-bit form.

#include <cstdint>

#include <dovrel/export.h>
#include <dovrel/pdf_graphics.h>  // MatrixTD

struct DocContextTD;

// One glyph slot of a font's Differences: slot k holds the k-th name.
struct GlyphSlotTD {
  char glyphName[32] = {};            // at most 31 characters, NUL-terminated
  int32_t code = -1;                  // the code the name was given for; -1 unset
  int32_t reserved = 0;
};

// One font description; entry i of the table describes font index i.
struct FontTblDataTD {
  int32_t flags = -1;                 // FontDescriptor Flags; -1 without a descriptor
  char baseFont[32] = {};             // match name, at most 31 characters
  char subtype[16] = {};              // "Type0", "Type1", "TrueType", "Type3", ...
  float ascent = 0.0f;
  float descent = 0.0f;
  int16_t fontWeight = 0;
  int16_t reserved = 0;
  int32_t italicAngle = 0;            // integer part
  int32_t dw2[2] = {880, -1000};
  int32_t fontFileKind = 0;           // 0 no descriptor, else 1, 2 or 3 (FontFile, FontFile2, FontFile3)
  // Decoded font program (held once for every font naming its stream). Opened with
  // OPENOPT_NO_FONT_PROGRAMS: length, capacity and position 0 and no bytes;
  // fontFileKind and programSubtype stay as the file says.
  int32_t programLength = 0;
  int32_t programCapacity = 0;
  int32_t programPosition = 0;
  uint8_t* program = nullptr;
  int32_t programSubtype = 0;         // 0 no descriptor, else 1 or 2
  int32_t decodability = 0;           // 1 text can be decoded, 2 it cannot
  char encodingName[256] = {};        // encoding or CMap name
  GlyphSlotTD glyphs[256];
  float fontBBox[4] = {};             // llx, lly, urx, ury
  MatrixTD fontMatrix{};              // identity by default
  int32_t cidToGidLength = 0;         // decoded CIDToGIDMap (owned by the font)
  int32_t cidToGidCapacity = 0;
  int32_t cidToGidPosition = 0;
  uint8_t* cidToGid = nullptr;
};

// The exported table: {count, capacity, array}; the array belongs to the document.
struct FontTblTD {
  int32_t count = 0;
  int32_t capacity = 0;
  FontTblDataTD* entries = nullptr;
};

// When the document knows more fonts than io->count, copies the description
// of every font from that count on into the document's array and answers the
// count of all fonts, the capacity and the array; with equal counts io is left
// as it is. {0, 0, null} answers the whole table. The array stays valid until
// Pdf_FileEnd (a later call may move it). 0; 5001 for a null argument; 5000
// when the table cannot grow.
DOVREL_API int Pdf_MakeFontTblData(DocContextTD* handle, FontTblTD* io);
