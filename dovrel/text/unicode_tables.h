#pragma once
// The text converter's Unicode tables: internal single-byte code (what a
// font's code table yields) -> Unicode, and PDFDocEncoding byte -> Unicode.
// A value above 0xFFFF holds two UTF-16 units, the first in the upper 16
// bits.

#include <cstdint>

extern const uint32_t kStandardUnicode[256];
extern const uint32_t kWinAnsiUnicode[256];
// PDFDocEncoding byte -> Unicode, for text strings.
extern const uint32_t kPdfDocUnicode[256];
