#include "interactive/form_fields.h"

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"
#include "interactive/interactive_types.h"

int ReadAcroForm(DocContextTD*, const PdfValue&) { return PDF_OK; }

void FreeWidgetBuffers(WidgetTD*) {}

void FreeFormFields(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (FormFieldTD& field : ctx->interactive.acroForm.fields) {
    delete field.pushButton;
    delete field.radio;
    delete field.checkBox;
    delete field.choice;
    delete field.signature;
    delete field.text;
  }
  ctx->interactive.acroForm.fields.clear();
  ctx->interactive.acroForm.convertedFields.clear();
}
