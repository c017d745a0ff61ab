/*
 * Builds the context of a document or of a glyph sub-context and connects the lower layers to it
 * through function pointers. Each adapter casts the part it is handed back to the whole
 * DocContextTD, so that part must belong to one. The functions at the end read or replace limits
 * in the document-wide groups, which a sub-context shares with its document.
 */
#include "document/doc_context.h"

#include "document/type3_glyphs.h"
#include "text/text_strings.h"

namespace {

// The object layer's way into text strings: the output its document chose.
Status ConvertFileTextString(FileContextTD* file, std::string* text, int32_t* n, const char* targetEncoding) {
  return ConvertTextString(text, static_cast<DocContextTD*>(file)->doc, n, targetEncoding);
}

// Content reaches the glyph procedures through its part of the context;
// every such part is a document context's.
Status ReadType3Glyphs(ContentContextTD* ctx, FontTD* font) {
  return ReadType3CharProcs(static_cast<DocContextTD*>(ctx), font);
}

// Object streams decoded for the document count against its work.
bool ChargeFileDecodedBytes(FileContextTD* file, int64_t bytes) {
  return ChargeDocumentBytes(static_cast<DocContextTD*>(file)->doc.contentBudget, bytes);
}

int64_t FileResourceBytesLeft(FileContextTD* file) {
  return ResourceBytesLeft(static_cast<DocContextTD*>(file)->doc.contentBudget);
}

}  // namespace

// The store is the first base, so groups_ and pageStore_ exist before the references here bind to
// them.
DocContextTD::DocContextTD()
    : ContentContextTD(groups_->doc, groups_->text, groups_->resources, groups_->colour, pageStore_),
      doc(groups_->doc), interactive(groups_->interactive), page(pageStore_) {
  services.convertTextString = &ConvertFileTextString;
  services.chargeDecodedBytes = &ChargeFileDecodedBytes;
  services.resourceBytesLeft = &FileResourceBytesLeft;
  readType3Glyphs = &ReadType3Glyphs;
}

// groups_ stays null here, so document-wide references must come from document; only the page is
// its own, drawing on the document's run buffers.
DocContextTD::DocContextTD(DocContextTD& document)
    : DocContextStoreTD(document.text.runBuffers),
      ContentContextTD(document, document.doc, document.text, document.resources, document.colour, pageStore_),
      doc(document.doc), interactive(document.interactive), page(pageStore_) {
  readType3Glyphs = document.readType3Glyphs;
}

void SetContentBudgetBounds(DocContextTD* ctx, const ContentBudgetBoundsTD& bounds) {
  ctx->doc.contentBudget.bounds = bounds;
}

void SetPageTextRunBound(DocContextTD* ctx, int64_t runs) { ctx->doc.contentBudget.textRuns = runs; }

void SetFontMemoryBytes(DocContextTD* ctx, int64_t bytes) { ctx->text.fontMemory.bound = bytes; }

// The argument's type picks the overload taking the budget, so this does not call itself.
bool ContentBudgetSpent(const DocContextTD* ctx) { return ContentBudgetSpent(ctx->doc.contentBudget); }

// Replaces the bounds only: documentUsed keeps its count.
void SetDocumentContentBudgetBounds(DocContextTD* ctx, const ContentBudgetBoundsTD& bounds) {
  ctx->doc.contentBudget.documentBounds = bounds;
}

ContentBudgetBoundsTD DocumentContentWork(const DocContextTD* ctx) { return ctx->doc.contentBudget.documentUsed; }

ContentBudgetBoundsTD DocumentContentBounds(const DocContextTD* ctx) { return ctx->doc.contentBudget.documentBounds; }
