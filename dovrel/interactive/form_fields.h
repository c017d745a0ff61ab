#pragma once
// The interactive form: the AcroForm dictionary and its field tree, read
// breadth-first into the document's field list.

#include <dovrel/pdf_form.h>

#include "object/object_resolver.h"

struct DocContextTD;
class PdfValue;

// The AcroForm value (following a reference): DA, DR, SigFlags and every
// object of the field tree. Whatever was read stays in the list. A field
// that fails costs only itself: the walk goes on with the next reference.
// 0 or the first failing code.
int ReadAcroForm(DocContextTD* ctx, const PdfValue& value);
// The type of a field object from its own FT and Ff (FT is not inherited):
// FIELD_NONE for an array or an object without FT.
FIELDTYPE DetectFieldType(const PdfValue& field);
// The reader of the field's type fills entry (whose ref is set); a type
// without a reader reads nothing. 0 or the reader's code.
int ReadFieldByType(DocContextTD* ctx, FormFieldTD* entry, const ResolvedValue& field);
// T, TU, the appearance items and the action description texts of a widget.
void FreeWidgetBuffers(WidgetTD* widget);
