#include "object/object_locator.h"

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"

// Placeholder until the cross-reference table exists: no object can be found.
int SeekObject(DocContextTD* ctx, int32_t objectNumber, int32_t generation) {
  (void)ctx;
  (void)objectNumber;
  (void)generation;
  return PDF_ERR_READ;
}

void LeaveObject(DocContextTD* ctx, std::streampos saved) {
  if (ctx->streamStack.size() >= 2) ctx->streamStack.erase(std::prev(ctx->streamStack.end()));
  if (!ctx->streamStack.empty()) ctx->input = ctx->streamStack.rbegin()->second.stream;
  if (saved > 0 && ctx->input) {
    ctx->input->clear();
    ctx->input->seekg(saved);
  }
}
