// Running an appearance stream through the page interpreter into the items
// of an APInfoTD, with the page being read parked aside, and releasing the
// buffers those items own.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "state/content_order.h"
#include "content/form_xobject.h"
#include "content/path_interpreter.h"
#include "state/graphics_state.h"
#include "document/content_delivery.h"
#include "document/doc_context.h"
#include "content/content_records.h"
#include "graphics/image_types.h"
#include "interactive/appearance_stream.h"
#include "object/file_context.h"
#include "text/font_types.h"
#include "text/page_run.h"
#include "text/text_run_decode.h"

namespace {

// ---- copies the items own ----

// A copy of count elements of `size` bytes (malloc, so free releases it);
// null for none. False when memory runs out.
bool CopyBlock(const void* source, int64_t count, size_t size, void** out) {
  *out = nullptr;
  // Having nothing to copy is a success with a null result, so callers look at the pointer as well
  // as the return value before they set a count.
  if (source == nullptr || count <= 0) return true;
  void* copy = std::malloc(static_cast<size_t>(count) * size);
  if (copy == nullptr) return false;
  std::memcpy(copy, source, static_cast<size_t>(count) * size);
  *out = copy;
  return true;
}

// A buffer of its own with the same bytes, two zero bytes after them (text
// may be UTF-16); an empty one for none.
bool CopyBuffer(const ByteBufferTD& source, ByteBufferTD* out) {
  *out = ByteBufferTD{};
  // An empty source leaves *out empty, without even the two zero bytes.
  if (source.data == nullptr || source.length <= 0) return true;
  const int64_t length = source.length;
  auto* data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length) + 2));
  if (data == nullptr) return false;
  std::memcpy(data, source.data, static_cast<size_t>(length));
  data[length] = 0;
  // The two zero bytes lie past the length, so code that goes by length never sees them.
  data[length + 1] = 0;
  out->data = data;
  out->length = source.length;
  out->capacity = source.length + 2 > source.length ? source.length + 2 : source.length;
  // The read position is carried over but kept within 0 and the length, so it cannot point outside
  // the copied bytes.
  out->position = std::clamp(source.position, 0, source.length);
  return true;
}

// Replaces every pointer of the item that leads into the interpreter's
// lists by a copy of its own. On failure the item owns what was copied so
// far (and no pointer into the lists), so FreeAppearanceItem can release it.
bool OwnItemBuffers(ContentItemTD* item) {
  // Each case works in the same order: remember the borrowed pointers and counts, clear them in
  // the item, then copy one buffer at a time. Clearing first is what makes an early return
  // releasable; otherwise FreeAppearanceItem would free memory that still belongs to the page's
  // lists.
  switch (item->kind) {
    case CONTENT_TEXT: {
      TxtTD& t = item->text;
      const ByteBufferTD text = t.text;
      const ByteBufferTD other = t.other;
      const float* block = t.trailingBlock;
      t.text = ByteBufferTD{};
      t.other = ByteBufferTD{};
      t.trailingBlock = nullptr;
      const int32_t ends = t.glyphEndCount;
      t.glyphEndCount = 0;
      // If the first copy fails the second is not tried, and t.other is still the empty buffer set
      // above.
      if (!CopyBuffer(text, &t.text) || !CopyBuffer(other, &t.other)) return false;
      void* copy = nullptr;
      if (!CopyBlock(block, ends, sizeof(float), &copy)) return false;
      t.trailingBlock = static_cast<float*>(copy);
      // The count follows the pointer: a positive count with a null block becomes 0, so no reader
      // indexes a null array.
      t.glyphEndCount = copy != nullptr ? ends : 0;
      return true;
    }
    case CONTENT_IMAGE: {
      ImgTD& image = item->image;
      const ByteBufferTD data = image.data;
      const int32_t* keys = image.clipKeys;
      const int32_t keyCount = image.clipKeyCount;
      image.data = ByteBufferTD{};
      image.clipKeys = nullptr;
      image.clipKeyCount = 0;
      if (!CopyBuffer(data, &image.data)) return false;
      void* copy = nullptr;
      if (!CopyBlock(keys, keyCount, sizeof(int32_t), &copy)) return false;
      image.clipKeys = static_cast<int32_t*>(copy);
      image.clipKeyCount = copy != nullptr ? keyCount : 0;
      return true;
    }
    case CONTENT_PATH: {
      GraphicGroupTD& path = item->path;
      const PathSegmentTD* segments = path.segments;
      const int32_t segmentCount = path.segmentCount;
      const int32_t* clips = path.clipIndices;
      const int32_t clipCount = path.clipCount;
      path.segments = nullptr;
      path.segmentCount = 0;
      path.segmentCapacity = 0;
      path.clipIndices = nullptr;
      path.clipCount = 0;
      void* copy = nullptr;
      if (!CopyBlock(segments, segmentCount, sizeof(PathSegmentTD), &copy)) return false;
      path.segments = static_cast<PathSegmentTD*>(copy);
      path.segmentCount = copy != nullptr ? segmentCount : 0;
      // The copy has exactly segmentCount elements, so the capacity is set to match and not to
      // that of the source list.
      path.segmentCapacity = path.segmentCount;
      // When this second copy fails, the item keeps the segments already copied with their count,
      // and the clip list stays null with a count of 0.
      if (!CopyBlock(clips, clipCount, sizeof(int32_t), &copy)) return false;
      path.clipIndices = static_cast<int32_t*>(copy);
      path.clipCount = copy != nullptr ? clipCount : 0;
      return true;
    }
    case CONTENT_CLIP: {
      ClippingPathTD& clip = item->recordedClip;
      const PathSegmentTD* segments = clip.segments;
      const int32_t segmentCount = clip.segmentCount;
      clip.segments = nullptr;
      clip.segmentCount = 0;
      clip.segmentCapacity = 0;
      void* copy = nullptr;
      if (!CopyBlock(segments, segmentCount, sizeof(PathSegmentTD), &copy)) return false;
      clip.segments = static_cast<PathSegmentTD*>(copy);
      clip.segmentCount = copy != nullptr ? segmentCount : 0;
      clip.segmentCapacity = clip.segmentCount;
      return true;
    }
    // Other kinds keep their contents as filled and get no copies; FreeAppearanceItem likewise
    // releases nothing for them.
    default:
      return true;
  }
}

// Must mirror OwnItemBuffers case by case: a buffer newly copied there needs its release here.
// Call it only on an item that has been through OwnItemBuffers, and on just one of several plain
// copies of an item, since those share the same buffers.
void FreeAppearanceItem(ContentItemTD* item) {
  switch (item->kind) {
    case CONTENT_TEXT:
      FreeByteBuffer(&item->text.text);
      FreeByteBuffer(&item->text.other);
      std::free(item->text.trailingBlock);
      item->text.text = ByteBufferTD{};
      item->text.other = ByteBufferTD{};
      item->text.trailingBlock = nullptr;
      item->text.glyphEndCount = 0;
      break;
    case CONTENT_IMAGE:
      FreeImageData(&item->image);
      item->image.data = ByteBufferTD{};
      break;
    case CONTENT_PATH:
      FreePath(&item->path);
      break;
    case CONTENT_CLIP:
      std::free(item->recordedClip.segments);
      item->recordedClip.segments = nullptr;
      item->recordedClip.segmentCount = 0;
      item->recordedClip.segmentCapacity = 0;
      break;
    default:
      break;
  }
}

// ---- the page parked aside ----

// Everything the interpreter writes for a page, moved out of the context
// while an appearance is run and moved back, on every way out, after the
// appearance's own lists have been released. The segment and clip-index
// counters stay: a page and its appearances share one budget.
class ParkedPage {
 public:
  // Takes the page's state out and leaves the context as if a new page were starting. A field
  // added to the page or interpreter state that an appearance can change has to be handled both
  // here and in the destructor.
  explicit ParkedPage(DocContextTD* ctx) : ctx_(ctx) {
    PageTD& page = ctx->page;
    InterpreterTD& interp = ctx->interp;
    runStore_ = std::move(page.runStore);
    // A moved-from store has no promised contents, so a fresh one is assigned. The vectors below
    // are swapped with empty members instead, which leaves the page's side empty.
    page.runStore = TextRunStoreTD();
    textRuns_.swap(page.textRuns);
    images_.swap(page.images);
    imageCache_.swap(page.imageCache);
    orderMap_ = std::move(page.orderMap);
    page.orderMap.clear();
    nestedOrderMap_ = std::move(page.nestedOrderMap);
    page.nestedOrderMap.clear();
    patternOrderMap_ = std::move(page.patternOrderMap);
    page.patternOrderMap.clear();
    // Starting again from 0 lets CollectItems walk the appearance's order entries from 0 up to the
    // counter.
    sequenceCounter_ = std::exchange(page.sequenceCounter, 0);
    textObjectCount_ = std::exchange(page.textObjectCount, 0);
    textObject_ = std::move(page.textObject);
    page.textObject = TextObjectStateTD();
    pathList_.swap(page.pathList);
    matrixItems_.swap(page.matrixItems);

    stack_ = std::move(interp.graphicsStack);
    // The new stack has no states yet; InterpretAppearance pushes the first one before it runs the
    // stream.
    interp.graphicsStack = GraphicsStateStackTD();
    nestingDepth_ = std::exchange(interp.nestingDepth, 1);
    replayMarker_ = std::exchange(interp.replayMarker, 0);
    pageContent_ = std::exchange(interp.pageContent, nullptr);
    std::memcpy(glyphMetrics_, interp.glyphMetrics, sizeof glyphMetrics_);
    // The exclusion and the form path stay in place while the appearance runs. A copy of the one
    // and the length of the other are enough to undo what the appearance adds.
    formExclusion_ = interp.formExclusion;
    formPathSize_ = interp.formPath.size();
    streamLength_ = ctx->reading.streamLength;
  }
  ParkedPage(const ParkedPage&) = delete;
  ParkedPage& operator=(const ParkedPage&) = delete;

  // Release comes first and restoring second. The other way round, the moves would overwrite the
  // appearance's lists and lose their buffers, and the loops would free those of the page.
  ~ParkedPage() {
    PageTD& page = ctx_->page;
    InterpreterTD& interp = ctx_->interp;
    // The appearance's own lists: its items hold copies of what they need.
    FreeTextRuns(ctx_->page.textRuns, ctx_->page.runStore, ctx_->text.runBuffers);
    for (GraphicGroupTD& path : page.pathList) FreePath(&path);
    for (ImgTD& image : page.images) FreeImageData(&image);

    page.runStore = std::move(runStore_);
    page.textRuns = std::move(textRuns_);
    page.images = std::move(images_);
    page.imageCache = std::move(imageCache_);
    page.orderMap = std::move(orderMap_);
    page.nestedOrderMap = std::move(nestedOrderMap_);
    page.patternOrderMap = std::move(patternOrderMap_);
    page.sequenceCounter = sequenceCounter_;
    page.textObjectCount = textObjectCount_;
    page.textObject = std::move(textObject_);
    page.pathList = std::move(pathList_);
    page.matrixItems = std::move(matrixItems_);

    interp.graphicsStack = std::move(stack_);
    interp.nestingDepth = nestingDepth_;
    interp.replayMarker = replayMarker_;
    interp.pageContent = pageContent_;
    std::memcpy(interp.glyphMetrics, glyphMetrics_, sizeof glyphMetrics_);
    interp.formExclusion = formExclusion_;
    // Drops only the entries appended since parking; a path that is not longer than before is left
    // alone.
    if (interp.formPath.size() > formPathSize_) interp.formPath.resize(formPathSize_);
    ctx_->reading.streamLength = streamLength_;
  }

 private:
  DocContextTD* ctx_;
  TextRunStoreTD runStore_;
  std::vector<PageRunTD*> textRuns_;
  std::vector<ImgTD> images_;
  std::map<int32_t, int32_t> imageCache_;
  OrderMapTD orderMap_;
  OrderMapTD nestedOrderMap_;
  OrderMapTD patternOrderMap_;
  int32_t sequenceCounter_ = 0;
  int32_t textObjectCount_ = 0;
  TextObjectStateTD textObject_;
  std::vector<GraphicGroupTD> pathList_;
  std::vector<MatrixItemTD> matrixItems_;
  GraphicsStateStackTD stack_;
  int32_t nestingDepth_ = 0;
  int32_t replayMarker_ = 0;
  ByteBufferTD* pageContent_ = nullptr;
  float glyphMetrics_[6] = {};
  FormExclusionTD formExclusion_;
  size_t formPathSize_ = 0;
  int32_t streamLength_ = 0;
};

// The interpreter's order map walked into items, each owning its buffers.
Status CollectItems(DocContextTD* ctx, const float bbox[4], std::vector<ContentItemTD>* items) {
  AppearanceBudgetTD& budget = ctx->interactive.appearanceBudget;
  const OrderMapTD& order = ctx->page.orderMap;
  // Entries numbered at or beyond the counter are not collected.
  const int32_t limit = ctx->page.sequenceCounter;
  int32_t i = 0;
  while (i < limit) {
    // lower_bound jumps over gaps in the numbering: with entries at 2 and 7, a search from 0 finds
    // 2 and a search from 3 finds 7.
    const auto next = order.lower_bound(i);
    if (next == order.end() || next->first >= limit) break;
    i = next->first;
    ContentItemTD item{};  // page information zero, clipping part empty
    // i is passed by address because the call has to move it past what it consumed. The loop never
    // advances it otherwise, not even on the continue below. A result of 0 ends the walk, and the
    // items gathered so far are kept.
    if (FillItemFromOrderEntry(ctx, &item, &i, &next->second) == 0) break;
    if (item.kind < 1 || item.kind > 254) continue;
    // A spent budget cuts the list short but still counts as success.
    if (budget.items >= kAppearanceItemBudget) break;
    item.page.mediaBox = PdfRectTD{bbox[0], bbox[1], bbox[2], bbox[3]};
    if (!OwnItemBuffers(&item)) {
      FreeAppearanceItem(&item);
      return Status::kNoMemory;
    }
    try {
      // The element is a plain copy that takes over the buffers, so the local item is released
      // only when the push fails.
      items->push_back(item);
    } catch (const std::bad_alloc&) {
      FreeAppearanceItem(&item);
      return Status::kNoMemory;
    }
    // Counted after the push, so only items really held use up the budget.
    ++budget.items;
  }
  return Status::kOk;
}

}  // namespace

// Releases the buffers but leaves the elements in the vector, so its size does not change.
void FreeAppearanceItems(std::vector<ContentItemTD>* items) {
  if (items == nullptr) return;
  for (ContentItemTD& item : *items) FreeAppearanceItem(&item);
}

void ResetAppearanceBudget(AppearanceBudgetTD* budget) {
  if (budget != nullptr) *budget = AppearanceBudgetTD{};
}

// The two limits differ at the edge: decoded bytes may equal their budget, while items are spent
// as soon as they reach theirs.
bool AppearanceBudgetSpent(const AppearanceBudgetTD& budget) {
  return budget.decodedBytes > kAppearanceDecodedBudget || budget.items >= kAppearanceItemBudget;
}

// Appends to out->items and touches no other field of out. On failure, items already appended stay
// there with their buffers, and the caller has to release them with FreeAppearanceItems.
Status InterpretAppearance(DocContextTD* ctx, APInfoTD* out, const ByteBufferTD& decoded, const float bbox[4]) {
  if (ctx == nullptr || out == nullptr) return Status::kHandle;
  if (out->items == nullptr) return Status::kNoMemory;
  AppearanceBudgetTD& budget = ctx->interactive.appearanceBudget;
  // Charged before the test, so the stream that crosses the limit is itself skipped, and later
  // ones too until the budget is reset. A negative length adds nothing.
  budget.decodedBytes += std::max<int32_t>(decoded.length, 0);
  if (AppearanceBudgetSpent(budget)) return Status::kOk;  // kept without items
  // A missing bbox becomes four zeros, which CollectItems then writes as the media box of the
  // items.
  const float box[4] = {bbox != nullptr ? bbox[0] : 0.0f, bbox != nullptr ? bbox[1] : 0.0f,
                        bbox != nullptr ? bbox[2] : 0.0f, bbox != nullptr ? bbox[3] : 0.0f};

  if (decoded.data == nullptr || decoded.length <= 0) return Status::kOk;

  // Placed after the early returns so that they need no parking. From here on, each return
  // restores the page through the destructor.
  ParkedPage parked(ctx);
  try {
    ctx->interp.graphicsStack.states.emplace_back();
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  ctx->interp.graphicsStack.index = 0;
  // The interpreter reads from the start and never gives a nested
  // buffer's bytes back: a view of the caller's bytes serves.
  ByteBufferTD view = decoded;
  view.position = 0;
  const Status r = InterpretContentStream(ctx, &view);
  if (!Ok(r)) return r;
  // Has to run before the items are collected, because they take copies of the text and would miss
  // changes made later.
  FinishRunSpacingAndText(TextDecodeOf(ctx));
  if (ctx->page.orderMap.empty()) return Status::kOk;
  // The result is computed before parked is destroyed, so the buffers are copied while the
  // appearance's lists still exist.
  return CollectItems(ctx, box, out->items);
}
