#include "document/doc_release.h"

#include <cstdlib>

#include <dovrel/pdf_result.h>

#include "content/page_resources.h"
#include "content/resource_registry.h"
#include "decode/security_handler.h"
#include "document/doc_context.h"
#include "document/name_trees.h"
#include "document/page_state.h"
#include "graphics/colour_types.h"
#include "graphics/image_types.h"
#include "interactive/interactive_types.h"
#include "object/memory_stream.h"
#include "text/font_types.h"

namespace {

void FreeActionList(std::vector<PageActionTD>* actions) {
  for (PageActionTD& entry : *actions) FreeActionChain(&entry.action);
  actions->clear();
}

// Closes every object-stream entry of the stack and empties it; the
// document's file stream (no memory stream) stays open and current.
void ReleaseStreamStack(DocContextTD* ctx) {
  std::istream* file = nullptr;
  for (auto& [depth, entry] : ctx->streamStack) {
    if (entry.memoryStream == nullptr) {
      if (file == nullptr) file = entry.stream;
      continue;
    }
    delete entry.stream;  // reads the memory stream's buffer: goes first
    MemStreamClose(entry.memoryStream);
    entry = StreamEntryTD{};
  }
  ctx->streamStack.clear();
  if (file != nullptr) ctx->input = file;
}

}  // namespace

int ReleaseDocumentData(DocContextTD* ctx) {
  if (ctx == nullptr) return PDF_OK;
  // Outlines, node records, the cross-reference.
  for (OutlineItemTD& item : ctx->outlines) {
    FreeByteBuffer(&item.title);
    item.children.clear();
    FreeActionChain(&item.action);
  }
  ctx->pagesNodes.clear();
  ctx->pageGeometryCache.clear();
  ClearResourceRegistry(ctx);
  for (XrefGenerationMapTD& generation : ctx->xrefTable) generation.clear();
  ctx->xrefTable.clear();
  ctx->offsetIndex.clear();

  // Fonts, with the Type3 sub-contexts they made.
  for (FontTD*& font : ctx->fonts) {
    if (font == nullptr) continue;
    if (font->type3Context != nullptr) FreePageLists(font->type3Context);
    FreeFontRecord(font);
    font = nullptr;
  }
  ctx->fonts.clear();
  ctx->outlines.clear();
  ctx->fontResources.clear();
  ctx->namedResources.clear();
  ctx->xobjectMap.clear();
  ctx->resourceWalk.clear();
  ctx->currentResourceName.clear();

  FreeFormFields(ctx);
  FreeTextRuns(ctx);
  FreeAnnotations(ctx);
  ClearPageContentState(ctx);

  ctx->pageMap.clear();
  ctx->pageObjectMap.clear();
  ReleaseStreamStack(ctx);

  std::free(ctx->fontTable.entries);
  ctx->fontTable = FontTblTD{};
  ReleaseUserColorSpaces(ctx);

  ctx->thumbnails.clear();
  FreeShadings(ctx);
  FreeFunctions(ctx);

  for (auto& [name, buffer] : ctx->documentBuffers) FreeByteBuffer(&buffer);
  ctx->documentBuffers.clear();
  FreeActionList(&ctx->openActions);
  for (auto& [page, actions] : ctx->pageActions) FreeActionList(&actions);
  ctx->pageActions.clear();
  ReleaseNameTrees(ctx);

  WipeEncryptSecrets(ctx->encryptInfo);
  ctx->dataReleased = true;
  return PDF_OK;
}

int FreePageLists(DocContextTD* sub) {
  if (sub == nullptr) return PDF_OK;
  for (ImgTD& image : sub->images) FreeImageData(&image);
  sub->images.clear();
  FreeTextRuns(sub);
  for (GraphicGroupTD& path : sub->pathList) {
    std::free(path.segments);
    std::free(path.clipIndices);
  }
  sub->pathList.clear();
  sub->graphicsStack.states.clear();
  sub->graphicsStack.index = 0;
  delete sub;
  return PDF_OK;
}
