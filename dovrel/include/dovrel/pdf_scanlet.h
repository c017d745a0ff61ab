#pragma once
// Result lists of the optional OCR module (libScanlet.so) as the document
// library reads them after SCX_ImagePageAnalyze. The module owns the lists
// and everything they point to until SCX_ImagePageAnalyzeEnd; the library
// only reads and copies them.

#include <cstdint>

#include <dovrel/pdf_graphics.h>

struct TxtTD;
struct ImgTD;

// Recognised text lines: count pointers to text runs, their text already in
// the document's output encoding (first byte buffer of each run).
struct ScanletTextListTD {
  int64_t count = 0;
  TxtTD** items = nullptr;
};

// Images by value; count records.
struct ScanletImageListTD {
  int64_t count = 0;
  ImgTD* items = nullptr;
};

// Painted paths by value, each with its own segment array.
struct ScanletGraphicListTD {
  int64_t count = 0;
  GraphicGroupTD* items = nullptr;
};
