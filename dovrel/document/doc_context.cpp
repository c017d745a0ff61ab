#include "document/doc_context.h"

#include "text/text_strings.h"

namespace {

// The object layer's way into text strings: the output its document chose.
Status ConvertFileTextString(FileContextTD* file, std::string* text, int32_t* n, const char* targetEncoding) {
  return ConvertTextString(text, static_cast<DocContextTD*>(file)->doc, n, targetEncoding);
}

}  // namespace

DocContextTD::DocContextTD()
    : owned_(std::make_unique<OwnedTD>()), doc(owned_->doc), text(owned_->text), resources(owned_->resources),
      colour(owned_->colour), interactive(owned_->interactive) {
  services.convertTextString = &ConvertFileTextString;
}

DocContextTD::DocContextTD(DocContextTD& document)
    : FileContextTD(document), doc(document.doc), text(document.text), resources(document.resources),
      colour(document.colour), interactive(document.interactive) {}

void SetContentBudgetBounds(DocContextTD* ctx, const ContentBudgetBoundsTD& bounds) {
  ctx->doc.contentBudget.bounds = bounds;
}

bool ContentBudgetSpent(const DocContextTD* ctx) { return ContentBudgetSpent(ctx->doc.contentBudget); }

void SetDocumentContentBudgetBounds(DocContextTD* ctx, const ContentBudgetBoundsTD& bounds) {
  ctx->doc.contentBudget.documentBounds = bounds;
}

ContentBudgetBoundsTD DocumentContentWork(const DocContextTD* ctx) { return ctx->doc.contentBudget.documentUsed; }

ContentBudgetBoundsTD DocumentContentBounds(const DocContextTD* ctx) { return ctx->doc.contentBudget.documentBounds; }
