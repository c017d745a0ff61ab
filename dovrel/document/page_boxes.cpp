#include "document/page_boxes.h"

#include "document/page_geometry.h"
#include "object/pdf_value.h"

namespace {

struct PageBoxKeyTD {
  const char* key;
  PdfRectTD PaperInfoTD::*box;
};

constexpr PageBoxKeyTD kPageBoxKeys[] = {
    {"MediaBox", &PaperInfoTD::mediaBox}, {"CropBox", &PaperInfoTD::cropBox},   {"ArtBox", &PaperInfoTD::artBox},
    {"BleedBox", &PaperInfoTD::bleedBox}, {"TrimBox", &PaperInfoTD::trimBox},
};

}  // namespace

Status ReadPageBoxes(FileContextTD* ctx, const PdfValue& dict, PaperInfoTD* geometry, bool* found) {
  for (const PageBoxKeyTD& row : kPageBoxKeys) {
    const PdfValue* value = dict.FindLast(row.key);
    if (value == nullptr) continue;
    PdfRectTD box{};
    const Status r = BoxOfValue(ctx, *value, &box);
    if (!Ok(r)) return r;
    geometry->*row.box = box;
    if (found != nullptr) *found = true;
  }
  return Status::kOk;
}
