/*
 * Builds the small records through which colour, font and text-decoding code reaches the parts of
 * the content context it needs.
 */
#include "content/content_records.h"

#include <dovrel/pdf_document.h>

#include "content/content_context.h"
#include "content/state_operators.h"

ColorReadTD ColorReadOf(ContentContextTD* ctx) {
  return ColorReadTD{ctx, ctx->colour, ctx->doc.currentPage, ctx->doc.firstFreeObjectNumber};
}

FontReadTD FontReadOf(ContentContextTD* ctx) {
  const bool keepPrograms = (ctx->doc.openOptions.optionBits & OPENOPT_NO_FONT_PROGRAMS) == 0;
  // The lambda holds the bare ctx pointer, so the context must outlive the record; with no
  // readType3Glyphs hook set at call time it reports success.
  return FontReadTD{ctx, ctx->text, ctx->doc.currentPage, keepPrograms, [ctx](FontTD* font) {
                      return ctx->readType3Glyphs != nullptr ? ctx->readType3Glyphs(ctx, font) : Status::kOk;
                    }};
}

TextDecodeTD TextDecodeOf(ContentContextTD* ctx) {
  return TextDecodeTD{ctx->text, ctx->doc, ctx->page.runStore, ctx->page.textRuns, IsRecordingMode(ctx)};
}
