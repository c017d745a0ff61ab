#pragma once
// Page geometry: the boxes and rotation of a page, inherited through the
// Pages nodes, their defaults, and Pdf_GetPaperInfo.
//
// The node list holds the inheritable geometry of Pages nodes (looked up by
// reference). The geometry ReadPaperInfo reads for single pages is cached
// apart from it, so a page never changes what its siblings inherit.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_page.h>

#include "bytes/status.h"

struct FileContextTD;
class PdfValue;

// Geometry of one Pages node (or page) with the node's reference.
struct PagesNodeInfoTD {
  PaperInfoTD info;
  ObjRefTD ref{};
};

// Below this width or height a box counts as missing.
constexpr float kDegenerateBoxSize = 0.1f;

// The one rule for the upright flag: the rotation brought into 0..359 is
// upright unless it is 90 or 270 (so 450 counts as 90, -90 as 270).
uint8_t IsUprightRotation(int32_t rotation);
// ((rotation mod 360) + 360) mod 360, without overflow.
int32_t NormalizeRotation(int32_t rotation);

void ClearPdfRect(PdfRectTD* rect);
void ResetPaperInfo(PaperInfoTD* info);  // everything 0, the upright flag included
// |x1 - x0| or |y1 - y0| below kDegenerateBoxSize.
bool IsDegenerateBox(const PdfRectTD& box);
// The box with x0 <= x1 and y0 <= y1.
PdfRectTD OrderedBox(const PdfRectTD& box);

// Index of the first node record of (objectNumber, generation); -1 when
// objectNumber <= 0 or there is none.
int FindPagesNodeInfo(const std::vector<PagesNodeInfoTD>& nodes, int32_t objectNumber, int32_t generation);

// A box value (directly or through a reference): the first four of an
// array's leading numbers (fewer than four, or not an array: the empty box),
// the lower and upper y exchanged when the lower is larger. kOk, or why a
// reference leads nowhere.
Status BoxOfValue(FileContextTD* ctx, const PdfValue& value, PdfRectTD* box);
// An integer value (directly or through a reference): kOk with *out set,
// kNotApplicable when it is no number, or why a reference leads nowhere. A
// reference to object 0 or below stands for its first number.
Status IntegerOfValue(FileContextTD* ctx, const PdfValue& value, int32_t* out);

// The dictionary's first /Parent, when it is a reference (the reference
// itself names the node); {0, 0} otherwise.
ObjRefTD ParentOf(const PdfValue& dict);

// Reads a page (or page-tree node) dictionary over *geometry: boxes and
// /Rotate (the upright flag follows the rotation). kOk, or why a reference
// leads nowhere.
Status ReadPaperInfo(FileContextTD* ctx, const PdfValue& dict, PaperInfoTD* geometry);

// Defaults of an open page: MediaBox 612 x 792 (upright) when missing,
// CropBox = MediaBox, the other boxes = CropBox, page box = ordered CropBox.
void ApplyPageBoxDefaults(PaperInfoTD* info);
