#include "document/document_records.h"

#include "document/doc_context.h"

ColourReadTD ColourReadOf(DocContextTD* ctx) {
  return ColourReadTD{ctx, ctx->colour, ctx->doc.currentPage, ctx->doc.firstFreeObjectNumber};
}
