#include "document/document_records.h"

#include <dovrel/pdf_document.h>

#include "content/state_operators.h"
#include "document/doc_context.h"
#include "document/type3_glyphs.h"

ColorReadTD ColorReadOf(DocContextTD* ctx) {
  return ColorReadTD{ctx, ctx->colour, ctx->doc.currentPage, ctx->doc.firstFreeObjectNumber};
}

FontReadTD FontReadOf(DocContextTD* ctx) {
  const bool keepPrograms = (ctx->doc.openOptions.optionBits & OPENOPT_NO_FONT_PROGRAMS) == 0;
  return FontReadTD{ctx, ctx->text, ctx->doc.currentPage, keepPrograms,
                    [ctx](FontTD* font) { return ReadType3CharProcs(ctx, font); }};
}

TextDecodeTD TextDecodeOf(DocContextTD* ctx) {
  return TextDecodeTD{ctx->text, ctx->doc, ctx->page.runStore, ctx->page.textRuns, IsRecordingMode(ctx)};
}
