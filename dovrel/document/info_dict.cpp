#include "document/export_guard.h"
#include "document/info_dict.h"

#include <charconv>
#include <cstring>
#include <string>

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "object/object_decryption.h"
#include "object/object_locator.h"
#include "object/object_visit.h"
#include "object/xref_loader.h"
#include "object/xref_table.h"

namespace {

// Millimetres per point, as the size text has always been computed.
constexpr double kMillimetresPerPoint = 0.35277777777777775;

// Appends value with two decimals, independent of the C locale.
void AppendFixed2(std::string& text, double value) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
  if (result.ec == std::errc()) text.append(digits, result.ptr);
}

}  // namespace

Status ReadInfoDictionary(FileContextTD* ctx) {
  const ObjRefTD ref = ctx->file.infoRef;
  if (ref.objectNumber < 1) return Status::kOk;
  ObjectVisit visit(ctx);
  const Status r = visit.Enter(ref);
  if (!Ok(r)) return r;
  const XrefEntryTD* entry = FindXrefEntry(&ctx->file.xrefTable, ref.objectNumber, ref.generation);
  if (entry == nullptr) return Status::kRead;
  // P is taken while the document's state still says "encrypted".
  if (ctx->security.encryptState > 0) ctx->file.infoDic.P = ctx->security.encryptInfo.P;
  // The object stream was decrypted as a whole; its strings must not be
  // decrypted a second time.
  DecryptionSuspended plain(ctx, entry->type == 2);
  return ReadInfoDictionaryFields(ctx, &ctx->file.infoDic);
}

bool FormatPageSizeText(const PaperInfoTD& paper, char* text) {
  const int32_t rotation = ((paper.rotation % 360) + 360) % 360;
  const PdfRectTD* box = nullptr;
  if (paper.cropBox.urx > 0.0f && paper.cropBox.ury > 0.0f) box = &paper.cropBox;
  else if (paper.mediaBox.urx > 0.0f && paper.mediaBox.ury > 0.0f) box = &paper.mediaBox;
  if (box == nullptr) return false;
  const double width = (static_cast<double>(box->urx) - box->llx) * kMillimetresPerPoint;
  const double height = (static_cast<double>(box->ury) - box->lly) * kMillimetresPerPoint;
  const bool exchanged = rotation == 90 || rotation == 270;
  std::string out;
  AppendFixed2(out, exchanged ? height : width);
  out += " mm X ";
  AppendFixed2(out, exchanged ? width : height);
  out += " mm";
  const size_t n = out.size() < static_cast<size_t>(kInfoTextSize - 1) ? out.size() : kInfoTextSize - 1;
  std::memset(text, 0, kInfoTextSize);
  std::memcpy(text, out.data(), n);
  return true;
}

int Pdf_GetInfoDic(DocContextTD* handle, InfoDicTD* out) try {
  if (handle == nullptr || out == nullptr) return PDF_ERR_HANDLE;
  (void)ReadInfoDictionary(handle);  // what could not be read keeps its earlier value
  *out = handle->file.infoDic;
  FormatPageSizeText(handle->doc.paperInfo, out->pageSize);
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

const char* Pdf_GetBaseURI(DocContextTD* handle, int* length) try {
  if (handle == nullptr || handle->doc.baseUri.empty()) return nullptr;
  if (length != nullptr) *length = static_cast<int>(handle->doc.baseUri.size());
  return handle->doc.baseUri.c_str();
} catch (...) {
  return nullptr;
}
