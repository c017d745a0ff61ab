#include "content/content_order.h"

#include <new>

#include <dovrel/pdf_result.h>

#include "document/doc_context.h"

int RecordContentOrderIndex(DocContextTD* ctx, int32_t kind, int32_t index) {
  const int32_t sequence = ctx->page.sequenceCounter;
  try {
    if (ctx->interp.replayMarker == kPatternReplayMarker) {
      ctx->page.patternOrderMap.emplace(sequence, OrderEntryTD{kind, index});
      return PDF_OK;
    }
    ctx->page.orderMap.emplace(sequence, OrderEntryTD{kind, index});
    if (ctx->interp.nestingDepth >= 2) ctx->page.nestedOrderMap.emplace(sequence, OrderEntryTD{kind, index});
  } catch (const std::bad_alloc&) {
    return PDF_ERR_NOMEMORY;
  }
  return PDF_OK;
}

int RecordContentOrder(DocContextTD* ctx, int32_t kind) {
  int32_t index = 0;
  switch (kind) {
    case ORDER_PATH:
    case ORDER_CLIP:
      index = static_cast<int32_t>(ctx->page.pathList.size()) - 1;
      break;
    case ORDER_CM:
    case ORDER_RESTORE:
    case ORDER_SAVE:
      index = static_cast<int32_t>(ctx->page.matrixItems.size());
      break;
    case ORDER_FORM_BEGIN:
    case ORDER_FORM_END:
      index = 0;
      break;
    default:
      // Lists kept elsewhere register through RecordContentOrderIndex; an
      // unknown kind is kept only in pattern replay.
      if (ctx->interp.replayMarker != kPatternReplayMarker) return PDF_OK;
      index = 0;
      break;
  }
  return RecordContentOrderIndex(ctx, kind, index);
}
