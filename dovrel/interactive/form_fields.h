#pragma once
// The interactive form: the AcroForm dictionary and its field tree, read
// breadth-first into the document's field list.

#include <dovrel/pdf_form.h>

struct DocContextTD;
class PdfValue;

// The AcroForm value (following a reference): DA, DR, SigFlags and every
// object of the field tree. Whatever was read stays in the list.
int ReadAcroForm(DocContextTD* ctx, const PdfValue& value);
// T, TU, the appearance items and the action description texts of a widget.
void FreeWidgetBuffers(WidgetTD* widget);
