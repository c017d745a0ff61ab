#include "content/document_link.h"

#include "document/doc_context.h"

uint32_t InterpreterOptionBits(const DocContextTD* ctx) { return ctx->doc.openOptions.optionBits; }

int32_t InterpreterPageNumber(const DocContextTD* ctx) { return ctx->doc.currentPage; }
