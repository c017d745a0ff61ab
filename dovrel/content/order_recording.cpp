#include "content/order_recording.h"

#include <new>

#include "content/content_run.h"
#include "content/content_context.h"
#include "state/content_budget.h"

namespace {

Status RecordOrder(ContentRunTD& run, int32_t kind, int32_t index) {
  PageContentTD& page = run.page;
  const int32_t sequence = page.sequenceCounter;
  // The item is made already; past the budget the content stops at its next operator.
  (void)ChargeContentItem(run.budget);
  if (run.interp.replayMarker == kPatternReplayMarker) {
    page.patternOrderMap.emplace(sequence, OrderEntryTD{kind, index});
    return Status::kOk;
  }
  page.orderMap.emplace(sequence, OrderEntryTD{kind, index});
  if (run.interp.nestingDepth >= 2) page.nestedOrderMap.emplace(sequence, OrderEntryTD{kind, index});
  return Status::kOk;
}

}  // namespace

Status RecordContentOrderIndex(ContentContextTD* ctx, int32_t kind, int32_t index) {
  ContentRunTD run(ctx);
  return RecordOrder(run, kind, index);
}

Status RecordContentOrder(ContentRunTD& run, int32_t kind) {
  int32_t index = 0;
  switch (kind) {
    case ORDER_PATH:
    case ORDER_CLIP:
      index = static_cast<int32_t>(run.page.pathList.size()) - 1;
      break;
    case ORDER_CM:
    case ORDER_RESTORE:
    case ORDER_SAVE:
      index = static_cast<int32_t>(run.page.matrixItems.size());
      break;
    case ORDER_FORM_BEGIN:
    case ORDER_FORM_END:
      index = 0;
      break;
    default:
      // Lists kept elsewhere register through RecordContentOrderIndex; an
      // unknown kind is kept only in pattern replay.
      if (run.interp.replayMarker != kPatternReplayMarker) return Status::kOk;
      index = 0;
      break;
  }
  return RecordOrder(run, kind, index);
}
