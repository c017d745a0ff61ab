// Stand-ins for the CID-font and CMap readers until they are written: each
// consumes its value so the font dictionary reader stays in step, and
// records nothing.

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "object/value_reader.h"
#include "text/cid_font_reader.h"

int ReadCIDFontDict(DocContextTD* ctx) { return SkipDirectValue(ctx); }

int ReadCIDSystemInfo(DocContextTD* ctx) { return SkipDirectValue(ctx); }

int ReadToUnicodeStream(DocContextTD* ctx, FontTD* /*font*/) { return SkipDirectValue(ctx); }

int ParseEmbeddedCMap(DocContextTD* /*ctx*/, FontTD* /*font*/, const ByteBufferTD& /*data*/) { return PDF_OK; }
