#include "interactive/annotation_reader.h"

#include <dovrel/pdf_result.h>

int ReadAnnotation(DocContextTD*, int32_t, int32_t) { return PDF_OK; }
