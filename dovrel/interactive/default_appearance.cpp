#include "interactive/default_appearance.h"

#include <dovrel/pdf_result.h>

int ParseDefaultAppearance(DocContextTD*, const PdfValue&, DefaultAppearanceTD*) { return PDF_OK; }
int ReadDRResources(DocContextTD*, const PdfValue&) { return PDF_OK; }
int FindDAFont(const std::vector<FontTD*>&, DefaultAppearanceTD*) { return PDF_ERR_PAGE; }
void ConvertFieldBuffer(DocContextTD*, ByteBufferTD*, int32_t) {}
void ConvertFieldString(DocContextTD*, std::string*, int32_t, int32_t) {}
void ConvertFieldStringCMap(DocContextTD*, std::string*, int32_t*, int32_t) {}
