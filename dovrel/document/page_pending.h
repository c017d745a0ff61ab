#pragma once
// What page begin, page end and content delivery call in subsystems that are
// not written yet: annotations and form fields. Each stand-in does nothing
// (or finds nothing) and keeps the caller in step. They live in their own
// namespace so the real operation, once written in its own unit under the
// same name, can replace the call without clashing with the stand-in.

#include <cstdint>
#include <string>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_content.h>

struct DocContextTD;
struct FontTD;

namespace page_pending {

// ---- annotations and form fields ----
// Reads the annotation at the current position (its object entered). Nothing yet.
int ReadAnnotation(DocContextTD* ctx, int32_t objectNumber, int32_t generation);
int CollectPageFields(DocContextTD* ctx, const ObjRefTD* pageRef);
void SortPageFields(DocContextTD* ctx, std::vector<int32_t>* fields, int32_t first, int32_t last);
int ResolveFieldFonts(DocContextTD* ctx, const char* languageName, const char* encodingName);
void MarkDecoratedText(DocContextTD* ctx);
void SortAnnotations(DocContextTD* ctx, int32_t first, int32_t last);
// Brings the field's widgets on the current page to the front of its list.
void KeepPageWidgets(DocContextTD* ctx, FormFieldTD* field);

}  // namespace page_pending
