#include "document/document_records.h"

#include "document/doc_context.h"

ColorReadTD ColorReadOf(DocContextTD* ctx) {
  return ColorReadTD{ctx, ctx->colour, ctx->doc.currentPage, ctx->doc.firstFreeObjectNumber};
}
