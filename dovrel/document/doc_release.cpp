/*
 * Takes apart what a document holds in memory while the context object itself stays.
 * ReleaseDocumentData runs one fixed sequence over the context's members, with helpers for lists
 * whose entries own further memory: such entries are freed one by one before their list is
 * cleared, since afterwards nothing would lead to them. Pointers freed by hand are reset or go
 * with their list, so a second pass does not free them twice.
 */
#include "document/doc_release.h"

#include <cstdlib>

#include "content/page_resources.h"
#include "content/resource_registry.h"
#include "content/tiling_pattern.h"
#include "decode/security_handler.h"
#include "document/doc_context.h"
#include "document/name_trees.h"
#include "document/page_state.h"
#include "graphics/colour_types.h"
#include "graphics/image_types.h"
#include "interactive/interactive_types.h"
#include "object/object_body_stream.h"
#include "text/font_types.h"

namespace {

void FreeActionList(std::vector<PageActionTD>* actions) {
  for (PageActionTD& entry : *actions) FreeActionChain(&entry.action);
  actions->clear();
}

// Closes every object-stream entry of the stack and empties it; the
// document's file stream (no memory stream) stays open and current.
void ReleaseStreamStack(DocContextTD* ctx) {
  // Stays null when no entry lacks an object body, and the input is then left as it was. With the
  // file at depth 0 and an object stream at depth 1, entry 1 is deleted and the input returns to
  // the stream of entry 0.
  std::istream* file = nullptr;
  for (auto& [depth, entry] : ctx->file.streamStack) {
    if (entry.objectBody == nullptr) {
      if (file == nullptr) file = entry.stream;
      continue;
    }
    delete entry.objectBody;
    entry = StreamEntryTD{};
  }
  ctx->file.streamStack.clear();
  if (file != nullptr) ctx->reading.input = file;
}

// The open page and the state stack itself, then the colour-space list.
void ClearPageContentState(DocContextTD* ctx) {
  ReleasePage(ctx);
  ctx->interp.graphicsStack.states.clear();
  ctx->interp.graphicsStack.index = 0;
  // The page and the graphics states are cleared before this test because they go whether or not
  // the document is shared.
  if (ctx->SharesDocument()) return;  // the colour spaces are the document's
  for (ColorSpaceTD& space : ctx->colour.colorSpaces) FreeColorSpaceData(&space);
  ctx->colour.colorSpaces.clear();
  ctx->colour.iccTransforms.transforms.clear();
}

}  // namespace

void ReleaseOutlines(DocContextTD* ctx) {
  for (OutlineItemTD& item : ctx->interactive.outlines) {
    // The title is released with free and the children with delete, so code that fills an item
    // must allocate each in the matching way.
    std::free(item.title);
    item.title = nullptr;
    delete item.children;
    item.children = nullptr;
    FreeActionChain(&item.action);
  }
  ctx->interactive.outlines.clear();
}

void ReleaseDocumentData(DocContextTD* ctx) {
  if (ctx == nullptr) return;
  // Outlines, node records, the cross-reference.
  ReleaseOutlines(ctx);
  ctx->doc.pagesNodes.clear();
  ctx->doc.pageGeometryCache.clear();
  ClearResourceRegistry(ctx->resources.registry);
  for (XrefGenerationMapTD& generation : ctx->file.xrefTable) generation.clear();
  ctx->file.xrefTable.clear();
  ctx->file.offsetIndex.clear();

  // Fonts, with the Type3 sub-contexts they made.
  for (FontTD* font : ctx->text.fonts) {
    // The sub-contexts go while the font list still leads to them; a null entry is skipped.
    if (font != nullptr) font->type3Context.reset();
  }
  ctx->text.fonts.clear();
  ctx->interactive.outlines.clear();
  ctx->text.fontResources.clear();
  ctx->text.otherFontNames.clear();
  ctx->text.fontStreams = FontStreamCacheTD{};
  ctx->text.fontMemory.held = 0;
  ctx->text.currentResourceName.clear();
  ClearTilingPatterns(ctx->resources.tilingPatterns);
  ctx->resources = ResourcesTD{};

  FreeFormFields(&ctx->interactive.acroForm);
  ClearPageContentState(ctx);

  ctx->doc.pageMap.clear();
  ctx->doc.pageObjectMap.clear();
  ctx->doc.pageWalkResume = PageWalkResumeTD{};
  ReleaseStreamStack(ctx);

  std::free(ctx->doc.fontTable.entries);
  // Resetting the record drops the freed pointer, which the next run would otherwise free again.
  ctx->doc.fontTable = FontTblTD{};
  ReleaseUserColorSpaces(ctx->colour);

  FreeShadings(ctx->colour);
  FreeFunctions(ctx->colour);

  ctx->doc.documentBuffers.clear();
  FreeActionList(&ctx->interactive.openActions);
  for (auto& [page, actions] : ctx->interactive.pageActions) FreeActionList(&actions);
  ctx->interactive.pageActions.clear();
  ReleaseNameTrees(ctx->doc);

  WipeEncryptSecrets(ctx->security.encryptInfo);
  // Set last, so the flag stands only after every step above has run.
  ctx->doc.dataReleased = true;
}
