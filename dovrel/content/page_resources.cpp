#include "content/page_resources.h"

#include "document/doc_context.h"
#include "object/value_reader.h"

int ReadResourcesDictOnce(DocContextTD* ctx, int32_t /*mode*/) { return SkipDirectValue(ctx); }

void ClearResourceRegistry(DocContextTD* /*ctx*/) {}
