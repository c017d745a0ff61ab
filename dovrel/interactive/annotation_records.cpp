#include "interactive/annotation_records.h"

#include "document/doc_context.h"
#include "interactive/interactive_types.h"

void FreeAnnotCommon(AnnotCommonTD*) {}

void FreeAnnotations(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (AnnotEntryTD& annot : ctx->page.annotations) {
    delete annot.text;
    delete annot.sound;
    delete annot.freeText;
    delete annot.stamp;
    delete annot.fileAttachment;
    delete annot.line;
    delete annot.squareCircle;
    delete annot.markup;
    delete annot.movie;
    delete annot.link;
    delete annot.ink;
    delete annot.trapping;
    delete annot.watermark;
    delete annot.threeD;
    delete annot.printerMark;
    delete annot.screen;
    delete annot.caret;
    delete annot.polygon;
  }
  ctx->page.annotations.clear();
}
