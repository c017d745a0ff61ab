#include "text/standard_fonts.h"

#include <dovrel/pdf_result.h>

int CreateStandardFonts(DocContextTD* /*ctx*/) { return PDF_OK; }

void LoadFontLookupTables(DocContextTD* /*ctx*/) {}
