/*
 * Gives readers a value they can inspect: a direct one is wrapped with its holder, a reference is
 * looked up through the document.
 */
#include "interactive/value_resolve.h"

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "object/status.h"

int LoadForReading(DocContextTD* ctx, const ObjRefTD& ref, ResolvedValue* out) {
  *out = ResolvedValue();
  // Object 0 or below fails before any lookup, with *out already reset.
  if (ref.objectNumber <= 0) return PDF_ERR_READ;
  *out = ResolveReference(ctx, ref);  // an empty body, or a chain to nothing, reads as null
  return out->unreached() ? ToPdfResult(out->reach()) : PDF_OK;
}

int ResolveForReading(DocContextTD* ctx, const PdfValue& value, const ResolvedValue& within, ResolvedValue* out) {
  if (!value.IsRef()) {
    *out = ResolvedValue(within.holder(), &value, within.object(), ctx);
    return PDF_OK;
  }
  return LoadForReading(ctx, value.AsRef(), out);
}
