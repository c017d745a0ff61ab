/*
 * Gives callers two values of the document without needing the context's full definition.
 */
#include "content/document_link.h"

#include "content/content_context.h"

uint32_t InterpreterOptionBits(const ContentContextTD* ctx) { return ctx->doc.openOptions.optionBits; }

int32_t InterpreterPageNumber(const ContentContextTD* ctx) { return ctx->doc.currentPage; }
