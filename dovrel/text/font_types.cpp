#include "text/font_types.h"

#include <cstdlib>

#include "document/doc_context.h"

void FreeFontBuffers(FontTD* font) {
  if (font == nullptr) return;
  FreeByteBuffer(&font->widths);
  FreeByteBuffer(&font->cmap.data);
  font->cmap.names.clear();
  FreeByteBuffer(&font->cidFont.cmap.data);
  font->cidFont.cmap.names.clear();
  font->cidFont.entries.clear();
  font->cidFont.widthRuns.clear();
  font->entries.clear();
  FreeByteBuffer(&font->program);
  FreeByteBuffer(&font->toUnicode);
}

void FreeTextRuns(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  for (TxtTD* run : ctx->page.textRuns) {
    if (run == nullptr) continue;
    FreeByteBuffer(&run->text);
    FreeByteBuffer(&run->other);
    std::free(run->trailingBlock);
    delete run;
  }
  ctx->page.textRuns.clear();
}
