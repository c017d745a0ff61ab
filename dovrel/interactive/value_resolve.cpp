#include "interactive/value_resolve.h"

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "object/status.h"

int LoadForReading(DocContextTD* ctx, const ObjRefTD& ref, ResolvedValue* out) {
  *out = ResolvedValue();
  if (ref.objectNumber <= 0) return PDF_ERR_READ;
  Status reached = Status::kOk;
  std::shared_ptr<const PdfValue> body = LoadObject(ctx, ref, &reached);
  if (!Ok(reached)) return ToPdfResult(reached);
  if (body == nullptr) return PDF_OK;  // an empty body reads as null
  if (body->IsRef()) {
    // An object whose body is a reference: the resolver bounds the chain.
    *out = ResolveReference(ctx, ref);
    return PDF_OK;
  }
  const PdfValue* value = body.get();
  *out = ResolvedValue(std::move(body), value, ref);
  return PDF_OK;
}

int ResolveForReading(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, ResolvedValue* out) {
  if (!value.IsRef()) {
    *out = ResolvedValue(within.holder(), &value, within.object());
    return PDF_OK;
  }
  return LoadForReading(ctx, value.AsRef(), out);
}
