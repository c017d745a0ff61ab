// The resource exports of halftones and soft masks.
#include <dovrel/pdf_ext_gstate.h>
#include <dovrel/pdf_result.h>

#include "content/halftone.h"
#include "content/soft_mask.h"
#include "document/doc_context.h"
#include "document/export_guard.h"

namespace {

// Visitor for a halftone's block: the overload for the type held copies it into the matching
// member of info and leaves the other members as the caller had them. std::visit needs an overload
// for every alternative, so the empty std::monostate gets one that writes nothing.
struct RegionWriter {
  HalftoneInfoTD* info;
  void operator()(const std::monostate&) const {}
  void operator()(const HalftoneType1TD& b) const { info->type1 = b; }
  void operator()(const HalftoneType5TD& b) const { info->type5 = b; }
  void operator()(const HalftoneType6TD& b) const { info->type6 = b; }
  void operator()(const HalftoneType10TD& b) const { info->type10 = b; }
  void operator()(const HalftoneType16TD& b) const { info->type16 = b; }
};

}  // namespace

DOVREL_API int Pdf_GetHalftone(DocContextTD* handle, int id, int* type, HalftoneInfoTD* info) try {
  if (handle == nullptr || type == nullptr || info == nullptr) return PDF_ERR_HANDLE;
  const HalftoneTD* halftone = FindHalftone(handle->resources.halftones, id);
  // An unknown id also answers PDF_OK, with *type and *info untouched; a caller has to preset
  // *type to tell the two cases apart.
  if (halftone == nullptr) return PDF_OK;
  std::visit(RegionWriter{info}, halftone->block);
  *type = halftone->type;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

DOVREL_API int Pdf_GetSoftMask(DocContextTD* handle, int id, SoftMaskInfoTD* info) try {
  if (handle == nullptr || info == nullptr) return PDF_ERR_HANDLE;
  const SoftMaskTD* mask = FindSoftMask(handle->resources.softMasks, id);
  // As with halftones, an id not found leaves *info unchanged and still gives PDF_OK.
  if (mask != nullptr) *info = mask->info;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}
