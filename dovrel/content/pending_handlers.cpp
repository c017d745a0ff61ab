#include "content/pending_handlers.h"

#include <dovrel/pdf_result.h>

int ReadTilingPattern(DocContextTD*, const ObjRefTD*) { return PDF_OK; }
int32_t LastTilingPatternType(const DocContextTD*) { return 0; }
