#include "document/appearance_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "state/content_order.h"
#include "content/form_xobject.h"
#include "content/page_resources.h"
#include "content/resource_types.h"
#include "content/path_interpreter.h"
#include "state/graphics_state.h"
#include "document/content_delivery.h"
#include "document/doc_context.h"
#include "content/content_records.h"
#include "graphics/image_types.h"
#include "interactive/appearance_items.h"
#include "interactive/appearance_stream.h"
#include "interactive/interactive_bounds.h"
#include "interactive/form_value_readers.h"
#include "interactive/interactive_types.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/file_context.h"
#include "text/font_types.h"
#include "text/page_run.h"
#include "text/text_run_decode.h"

namespace {

int32_t ScopeNumber(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The resource scope of one appearance: fonts and XObjects its Resources
// name are registered under its own page number, in an XObject name set of
// its own. The caller's number and set come back when the scope ends.
class AppearanceScope {
 public:
  explicit AppearanceScope(DocContextTD* ctx) : ctx_(ctx), savedPage_(ctx->doc.currentPage) {}
  ~AppearanceScope() {
    if (!open_) return;
    ctx_->resources.xobjectMap = std::move(parkedMap_);
    ctx_->doc.currentPage = savedPage_;
  }
  AppearanceScope(const AppearanceScope&) = delete;
  AppearanceScope& operator=(const AppearanceScope&) = delete;

  void Open(int64_t page) {
    if (open_) return;
    parkedMap_ = std::move(ctx_->resources.xobjectMap);
    ctx_->resources.xobjectMap = XObjectMapTD();
    ctx_->doc.currentPage = ScopeNumber(page);
    open_ = true;
  }
  int32_t savedPage() const { return savedPage_; }

 private:
  DocContextTD* ctx_;
  int32_t savedPage_;
  bool open_ = false;
  XObjectMapTD parkedMap_;
};

// The appearance's own object among the forms being run, so that a form it
// draws cannot draw it again.
class FormPathEntry {
 public:
  FormPathEntry(DocContextTD* ctx, int32_t objectNumber) : ctx_(ctx) {
    try {
      ctx->interp.formPath.push_back(objectNumber);
      pushed_ = true;
    } catch (const std::bad_alloc&) {
    }
  }
  ~FormPathEntry() {
    if (pushed_) ctx_->interp.formPath.pop_back();
  }
  FormPathEntry(const FormPathEntry&) = delete;
  FormPathEntry& operator=(const FormPathEntry&) = delete;
  bool pushed() const { return pushed_; }

 private:
  DocContextTD* ctx_;
  bool pushed_ = false;
};

// ---- the page parked aside ----

// Everything the interpreter writes for a page, moved out of the context
// while an appearance is run and moved back, on every way out, after the
// appearance's own lists have been released. The segment and clip-index
// counters stay: a page and its appearances share one budget.
class ParkedPage {
 public:
  explicit ParkedPage(DocContextTD* ctx) : ctx_(ctx) {
    PageTD& page = ctx->page;
    InterpreterTD& interp = ctx->interp;
    runStore_ = std::move(page.runStore);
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
    sequenceCounter_ = std::exchange(page.sequenceCounter, 0);
    textObjectCount_ = std::exchange(page.textObjectCount, 0);
    textObject_ = std::move(page.textObject);
    page.textObject = TextObjectStateTD();
    pathList_.swap(page.pathList);
    matrixItems_.swap(page.matrixItems);

    stack_ = std::move(interp.graphicsStack);
    interp.graphicsStack = GraphicsStateStackTD();
    nestingDepth_ = std::exchange(interp.nestingDepth, 1);
    replayMarker_ = std::exchange(interp.replayMarker, 0);
    pageContent_ = std::exchange(interp.pageContent, nullptr);
    std::memcpy(glyphMetrics_, interp.glyphMetrics, sizeof glyphMetrics_);
    formExclusion_ = interp.formExclusion;
    formPathSize_ = interp.formPath.size();
    streamLength_ = ctx->reading.streamLength;
  }
  ParkedPage(const ParkedPage&) = delete;
  ParkedPage& operator=(const ParkedPage&) = delete;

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
  const int32_t limit = ctx->page.sequenceCounter;
  int32_t i = 0;
  while (i < limit) {
    const auto next = order.lower_bound(i);
    if (next == order.end() || next->first >= limit) break;
    i = next->first;
    ContentItemTD item{};  // page information zero, clipping part empty
    if (FillItemFromOrderEntry(ctx, &item, &i, &next->second) == 0) break;
    if (item.kind < 1 || item.kind > 254) continue;
    if (budget.items >= kAppearanceItemBudget) break;
    item.page.mediaBox = PdfRectTD{bbox[0], bbox[1], bbox[2], bbox[3]};
    if (!OwnItemBuffers(&item)) {
      FreeAppearanceItem(&item);
      return Status::kNoMemory;
    }
    try {
      items->push_back(item);
    } catch (const std::bad_alloc&) {
      FreeAppearanceItem(&item);
      return Status::kNoMemory;
    }
    ++budget.items;
  }
  return Status::kOk;
}

}  // namespace

Status InterpretAppearance(DocContextTD* ctx, APInfoTD* out, const ByteBufferTD& decoded, const float bbox[4]) {
  if (ctx == nullptr || out == nullptr) return Status::kHandle;
  if (out->items == nullptr) return Status::kNoMemory;
  AppearanceBudgetTD& budget = ctx->interactive.appearanceBudget;
  budget.decodedBytes += std::max<int32_t>(decoded.length, 0);
  if (AppearanceBudgetSpent(budget)) return Status::kOk;  // kept without items
  const float box[4] = {bbox != nullptr ? bbox[0] : 0.0f, bbox != nullptr ? bbox[1] : 0.0f,
                        bbox != nullptr ? bbox[2] : 0.0f, bbox != nullptr ? bbox[3] : 0.0f};

  if (decoded.data == nullptr || decoded.length <= 0) return Status::kOk;

  ParkedPage parked(ctx);
  ctx->interp.graphicsStack.states.emplace_back();
  ctx->interp.graphicsStack.index = 0;
  // The interpreter reads from the start and never gives a nested
  // buffer's bytes back: a view of the caller's bytes serves.
  ByteBufferTD view = decoded;
  view.position = 0;
  const Status r = InterpretContentStream(ctx, &view);
  if (!Ok(r)) return r;
  FinishRunSpacingAndText(TextDecodeOf(ctx));
  if (ctx->page.orderMap.empty()) return Status::kOk;
  return CollectItems(ctx, box, out->items);
}

Status ReadAppearance(DocContextTD* ctx, const PdfValue& value, AppearanceOf kind, APInfoTD* out) {
  if (ctx == nullptr || out == nullptr) return Status::kHandle;
  AppearanceScope scope(ctx);
  LengthSlotGuard lengthSlot(ctx);
  if (kind == AppearanceOf::kAnnotation) {
    scope.Open(static_cast<int64_t>(ctx->reading.objectNumber) + ctx->doc.pageCount + 1);
  }
  // Streams are indirect objects: a value written in place draws nothing.
  if (!value.IsRef() || value.AsRef().objectNumber <= 0) return Status::kOk;
  const ObjRefTD ref = value.AsRef();
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> held = LoadObject(ctx, ref, &reached);
  if (!Ok(reached)) return reached;
  const PdfValue& dict = held != nullptr ? *held : NullValue();
  const ResolvedValue stream(held, &dict, ref, ctx);

  ScopedFilterList filters;
  bool hasLength = false;
  bool decodable = true;
  // The last of a repeated key stands; the first failure ends the read.
  const bool form = !stream.Has("Subtype") || stream.GetName("Subtype") == "Form";
  Status r = ReadRectCallback(stream.Get("BBox"), out->bbox);
  if (Ok(r)) r = ReadMatrixCallback(stream.Get("Matrix"), out->matrix);
  // As written: the readers below follow a reference themselves, the
  // resources registered once by the object that holds them.
  const PdfValue* v = nullptr;
  auto entry = [&stream, &v](const char* key) {
    if (!stream.Has(key)) return false;
    v = &stream.Written(key);
    return true;
  };
  if (Ok(r) && entry("Resources")) {
    if (kind == AppearanceOf::kWidget) scope.Open(static_cast<int64_t>(scope.savedPage()) + ref.objectNumber);
    const int32_t force = kind == AppearanceOf::kAnnotation ? 1 : 0;
    r = ReadResourcesValueOnce(ctx, *v, ref, force);
    if (Ok(r)) r = ReadResourcesObjectValue(ctx, *v, ref, ref);
  }
  if (Ok(r) && entry("Length")) {
    r = ReadLengthEntry(ctx, *v);
    hasLength = true;
  }
  // The chain: the filters, then their parameters. A filter that cannot be
  // read leaves the appearance without items.
  if (Ok(r) && entry("Filter") && !Ok(AddFilterValue(ctx, *v, filters.get()))) decodable = false;
  if (Ok(r) && entry("DecodeParms")) r = AddDecodeParmsValue(ctx, *v, filters.get());
  if (!Ok(r)) return r;
  // Without a Length of its own nothing says where the body ends.
  if (!dict.IsStream() || !hasLength || !decodable || !form) return Status::kOk;
  if (AppearanceBudgetSpent(ctx->interactive.appearanceBudget)) return Status::kOk;

  // Decoded one byte past what the appearances may still decode: a longer
  // one spends their bound without costing more.
  const int64_t room = std::max<int64_t>(kAppearanceDecodedBudget - ctx->interactive.appearanceBudget.decodedBytes, 0);
  filters->mostOutput = static_cast<int32_t>(std::min<int64_t>(room + 1, INT32_MAX));
  OwnedByteBuffer data;
  r = ReadStreamValueData(ctx, dict, data.get(), filters.get(), &ref);
  if (!Ok(r)) return r;
  FormPathEntry running(ctx, ref.objectNumber);
  if (!running.pushed()) return Status::kNoMemory;
  // A failing interpretation costs only its own items.
  (void)InterpretAppearance(ctx, out, *data.get(), out->bbox);
  return Status::kOk;
}
