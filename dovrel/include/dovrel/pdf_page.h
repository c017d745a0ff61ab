#pragma once
// Page geometry as Pdf_GetPaperInfo delivers it and as content items carry it.
// Boxes are in PDF points; a host gets them through <dovrel/pdf_api.h>.

#include <cstdint>

#include <dovrel/pdf_basic_types.h>

struct PaperInfoTD {
  int32_t rotation = 0;       // /Rotate in degrees, as read (own or inherited)
  PdfRectTD pageBox{};        // the CropBox, corners ordered; axes exchanged when not upright
  uint8_t upright = 0;        // 1 upright; 0 when the rotation is 90 or 270 (after bringing it into 0..359)
  PdfRectTD mediaBox{};
  PdfRectTD cropBox{};
  PdfRectTD bleedBox{};
  PdfRectTD trimBox{};
  PdfRectTD artBox{};
};
