#include "interactive/interactive_types.h"

#include <cstdlib>

#include "document/doc_context.h"

void FreeActionChain(ActionTD* action) {
  if (action == nullptr) return;
  // A work list rather than recursion: chains come from the file.
  std::vector<ActionTD*> pending{action};
  while (!pending.empty()) {
    ActionTD* a = pending.back();
    pending.pop_back();
    FreeByteBuffer(&a->text);
    FreeByteBuffer(&a->script);
    for (ActionTD& next : a->next) pending.push_back(&next);
  }
}

void FreeFormFields(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (FormFieldTD& field : ctx->interactive.acroForm.fields) {
    for (void** kind : {&field.pushButton, &field.radioButton, &field.checkBox, &field.choice,
                        &field.signature, &field.text}) {
      std::free(*kind);
      *kind = nullptr;
    }
  }
  ctx->interactive.acroForm.fields.clear();
  FreeByteBuffer(&ctx->interactive.acroForm.values);
  FreeByteBuffer(&ctx->interactive.acroForm.resources);
}

void FreeAnnotations(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (AnnotEntryTD& annot : ctx->page.annotations) std::free(annot.subtypeRecord);
  ctx->page.annotations.clear();
}
