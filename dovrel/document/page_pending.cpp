/*
 * Answers the page code's annotation and form-field calls with empty bodies that read no argument
 * and change no state.
 */
#include "document/page_pending.h"

#include <dovrel/pdf_result.h>

namespace page_pending {


// PDF_OK only lets the caller go on; no annotation was stored.
int ReadAnnotation(DocContextTD*, int32_t, int32_t) { return PDF_OK; }
int CollectPageFields(DocContextTD*, const ObjRefTD*) { return PDF_OK; }
void SortPageFields(DocContextTD*, std::vector<int32_t>*, int32_t, int32_t) {}
int ResolveFieldFonts(DocContextTD*, const char*, const char*) { return PDF_OK; }
void MarkDecoratedText(DocContextTD*) {}
void SortAnnotations(DocContextTD*, int32_t, int32_t) {}
void KeepPageWidgets(DocContextTD*, FormFieldTD*) {}

}  // namespace page_pending
