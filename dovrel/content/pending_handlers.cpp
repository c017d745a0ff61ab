/*
 * Ignores the arguments and returns constants: success for a dictionary, 1 for a shading, -1 for a
 * lookup.
 */
#include "content/pending_handlers.h"

#include <dovrel/pdf_result.h>

int ReadShadingResources(DocContextTD*, const PdfValue&, const ObjRefTD&) { return PDF_OK; }

int ReadShading(DocContextTD*, const PdfValue&, int32_t, const ObjRefTD&, const char*) { return 1; }

int32_t FindShadingForName(DocContextTD*, const char*, int32_t) { return -1; }
