#include "interactive/page_fields.h"

#include <dovrel/pdf_result.h>

int CollectPageFields(DocContextTD*, const ObjRefTD&) { return PDF_OK; }
bool PageFieldListContains(const DocContextTD*, int32_t) { return false; }
void SortPageFields(DocContextTD*, std::vector<int32_t>*, int32_t, int32_t) {}
void GetFieldSortRect(const FormFieldTD&, float*) {}
int ResolveFieldFonts(DocContextTD*) { return PDF_OK; }
void KeepPageWidgets(DocContextTD*, FormFieldTD*) {}
