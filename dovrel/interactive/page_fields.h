#pragma once
// The form fields of a page begun with PAGEOPT_WIDGETS: which fields have a
// widget on the page, their order, their texts converted once per document,
// and the page's widgets brought first.

#include <cstdint>
#include <vector>

#include <dovrel/pdf_basic_types.h>
#include <dovrel/pdf_form.h>

struct DocContextTD;

int CollectPageFields(DocContextTD* ctx, const ObjRefTD& pageRef);
bool PageFieldListContains(const DocContextTD* ctx, int32_t field);
// Sorts fields[first..last] (indices into the field list) top to bottom,
// then left to right.
void SortPageFields(DocContextTD* ctx, std::vector<int32_t>* fields, int32_t first, int32_t last);
// rect[0] the left edge and rect[3] the top edge of the field's first widget.
void GetFieldSortRect(const FormFieldTD& field, float rect[4]);
int ResolveFieldFonts(DocContextTD* ctx);
void KeepPageWidgets(DocContextTD* ctx, FormFieldTD* field);
