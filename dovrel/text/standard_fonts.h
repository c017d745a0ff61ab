#pragma once
// The fourteen standard fonts every document has from open on (font
// indices 0 to 13) and their built-in metrics.

#include <cstddef>
#include <cstdint>

#include "bytes/status.h"

class FontListTD;

// One row of the built-in table. Only the name, the built-in encoding and
// the widths are read at run time; the rest documents the metrics.
struct StandardFontTD {
  const char* name;
  const char* encodingScheme;    // "AdobeStandardEncoding" or "FontSpecific"
  const char* weight;            // "Medium", "Bold" or "Roman"
  const char* builtinEncoding;   // "WinAnsiEncoding", or "PDFDocEncoding" for Symbol and ZapfDingbats
  float italicAngle;
  int32_t fixedPitch;
  int32_t fontBBox[4];
  int32_t capHeight;
  int32_t ascender;
  int32_t descender;
  int32_t stemWidth;
  int32_t reserved;
  uint16_t widths[256];          // 1/1000 of the text size, by character code
};

constexpr size_t kStandardFontCount = 14;
// Courier, Courier-Bold, Courier-BoldOblique, Courier-Oblique, Helvetica,
// Helvetica-Bold, Helvetica-BoldOblique, Helvetica-Oblique, Times-Roman,
// Times-Bold, Times-Italic, Times-BoldItalic, Symbol, ZapfDingbats.
extern const StandardFontTD kStandardFonts[kStandardFontCount];
// Helvetica's index: the font a name reads as when its own cannot be kept.
constexpr int32_t kHelveticaFontIndex = 4;

// Appends the fourteen standard fonts to a document's font list (at open,
// before any font is read). kNoMemory when memory runs out (the fonts made
// so far stay).
Status CreateStandardFonts(FontListTD& fonts);
