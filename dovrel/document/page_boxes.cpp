/*
 * Copies the boxes one dictionary holds into a PaperInfoTD, driven by a key-to-member table; a box
 * without a key keeps the caller's value.
 */
#include "document/page_boxes.h"

#include "document/page_geometry.h"
#include "object/object_resolver.h"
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
  const ResolvedValue within(nullptr, &dict, ObjRefTD{});
  for (const PageBoxKeyTD& row : kPageBoxKeys) {
    if (!within.Has(row.key)) continue;
    PdfRectTD box{};
    // BoxOfValue follows the reference and answers why one leads nowhere.
    const Status r = BoxOfValue(ctx, within.Written(row.key), &box);
    // Boxes from earlier rows are already stored, so a failure can leave *geometry partly updated.
    if (!Ok(r)) return r;
    // A malformed array arrives as the empty box and still replaces an inherited one.
    geometry->*row.box = box;
    if (found != nullptr) *found = true;
  }
  return Status::kOk;
}
