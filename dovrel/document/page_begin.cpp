#include "content/state_operators.h"
#include "document/export_guard.h"
#include "document/page_begin.h"
#include "document/page_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <set>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "state/content_budget.h"
#include "state/content_order.h"
#include "content/ext_gstate.h"
#include "state/graphics_state.h"
#include "content/page_resources.h"
#include "content/path_interpreter.h"
#include "content/resource_registry.h"
#include "content/tiling_pattern.h"
#include "document/content_delivery.h"
#include "document/doc_context.h"
#include "document/document_records.h"
#include "document/doc_release.h"
#include "content/content_records.h"
#include "document/type3_glyphs.h"
#include "document/ocr_extension.h"
#include "document/page_boxes.h"
#include "document/page_geometry.h"
#include "document/page_tree.h"
#include "graphics/image_types.h"
#include "interactive/annotation_reader.h"
#include "interactive/appearance_stream.h"
#include "interactive/interactive_types.h"
#include "interactive/page_fields.h"
#include "document/text_decoration.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "object/pdf_value.h"
#include "object/resolved_value.h"
#include "bytes/status.h"
#include "object/stream_position_guard.h"
#include "object/tokenizer.h"
#include "object/value_parser.h"
#include "object/value_reader.h"
#include "text/font_reader.h"
#include "text/font_types.h"
#include "text/text_run_decode.h"
#include "text/text_run_order.h"

namespace {

// The page dictionary's values read after the dictionary itself: the last
// /Contents (when a reference or an array) and the last /Annots (when
// annotations are asked for), each null when absent.
struct PageEntriesTD {
  std::shared_ptr<const PdfValue> page;  // holds the two values
  const PdfValue* contents = nullptr;
  const PdfValue* annots = nullptr;
  size_t contentsAt = 0;  // the entries' places in the dictionary (file order)
  size_t annotsAt = 0;
};

// Reads the page's contents and annotations (in the order they stand in the
// file), leaves the page object (pageVisit) and finishes the text runs.
// kOk or the contents' failure.
Status PreparePageContent(DocContextTD* ctx, const PageEntriesTD& entries, const ObjRefTD& pageRef,
                          ObjectVisit* pageVisit);


// Reads an /Annots value (a reference to an array or an array) and each
// annotation it refers to. kOk or the first failure.
Status ReadPageAnnotations(DocContextTD* ctx, const PdfValue& annots);


// Resets the per-page state before a page is read (the lists of a page not
// ended are freed first, a pattern cell or glyph left open is closed).
void BeginPageContent(DocContextTD* ctx);


constexpr int32_t kAnnotationFlags = PAGEOPT_ANNOTATIONS | PAGEOPT_WIDGETS | PAGEOPT_LINKS_ONLY;
// A MediaBox not larger than this in either direction is taken from a Pages node.
constexpr float kUsableMediaSize = 1.0f;

bool IsUsableMediaBox(const PdfRectTD& box) {
  return std::fabs(box.urx - box.llx) > kUsableMediaSize && std::fabs(box.ury - box.lly) > kUsableMediaSize;
}

// Geometry the page inherits from its Pages node.
void InheritPageGeometry(DocContextTD* ctx, const ObjRefTD& parent) {
  const std::vector<PagesNodeInfoTD>& nodes = ctx->doc.pagesNodes;
  if (parent.objectNumber <= 0 || nodes.empty()) return;
  const int index = FindPagesNodeInfo(ctx->doc.pagesNodes, parent.objectNumber, parent.generation);
  ctx->doc.paperInfo = nodes[static_cast<size_t>(index >= 0 ? index : 0)].info;
  if (IsUsableMediaBox(ctx->doc.paperInfo.mediaBox)) return;
  for (const PagesNodeInfoTD& node : nodes) {
    if (std::fabs(node.info.mediaBox.urx - node.info.mediaBox.llx) > kUsableMediaSize) {
      ctx->doc.paperInfo.mediaBox = node.info.mediaBox;
      return;
    }
  }
}

// The Resources in force on the page: its own, else those of the nearest
// Pages node above it, the walk bounded as the page tree is.
ResolvedValue ResourcesInForce(const ResolvedValue& page) {
  ResolvedValue node = page;
  for (int32_t depth = 0; depth < kMaxPageTreeDepth && node->IsDict(); ++depth) {
    if (node.Has("Resources")) return node.GetDict("Resources");
    node = node.GetDict("Parent");
  }
  return ResolvedValue();
}

// /Resources: an object that an earlier page read already only has its
// fonts read again for this page.
Status ReadPageResources(DocContextTD* ctx, const ObjRefTD& pageRef, const PdfValue& value) {
  if (value.IsRef() && value.AsRef().objectNumber > 0 &&
      RegisterResourceObject(ctx->resources.registry, "Resources", value.AsRef().objectNumber)) {
    SetExtGStatePage(ctx->resources, ctx->doc.currentPage);
    (void)ReadPageFonts(FontReadOf(ctx), "/Font", value.AsRef().objectNumber, value.AsRef().generation);  // 1: no /Font
    return Status::kOk;
  }
  const Status r = ReadPageResourcesValue(ctx, value, pageRef);
  if (!Ok(r)) return r;
  return ReadResourcesObjectValue(ctx, value, pageRef, pageRef);
}

// The page dictionary (the page entered), the last of a repeated key.
// /Contents and /Annots are read once the dictionary is done.
Status ReadPageDictionary(DocContextTD* ctx, const ObjRefTD& pageRef, PageEntriesTD* entries) {
  Status reached = Status::kOk;
  entries->page = LoadObject(ctx, pageRef, &reached);
  if (!Ok(reached)) return reached;
  const PdfValue& dict = entries->page != nullptr ? *entries->page : NullValue();
  InheritPageGeometry(ctx, ParentOf(dict));
  ctx->doc.paperInfo.upright = 1;

  const Status boxes = ReadPageBoxes(ctx, dict, &ctx->doc.paperInfo);
  if (!Ok(boxes)) return boxes;
  const ResolvedValue within(entries->page, &dict, pageRef, ctx);
  // Rotate as written: IntegerOfValue follows the reference.
  if (within.Has("Rotate")) {
    // One that is no integer is passed over.
    int32_t rotation = 0;
    const Status r = IntegerOfValue(ctx, within.Written("Rotate"), &rotation);
    if (!Ok(r) && r != Status::kNotApplicable) return r;
    if (Ok(r)) {
      ctx->doc.paperInfo.rotation = rotation;
      ctx->doc.paperInfo.upright = IsUprightRotation(rotation);
    }
  }
  // Marked content names its optional content among these.
  ctx->interp.resources = ResourcesInForce(within);
  // As written: resources are registered once, by the object that holds them.
  if (within.Has("Resources")) {
    const Status r = ReadPageResources(ctx, pageRef, within.Written("Resources"));
    if (!Ok(r)) return r;
  }
  // As written: the contents object is entered, and an array's streams are
  // read by place. A /Contents of another kind leaves the page without content.
  const PdfValue* contents = within.Has("Contents") ? &within.Written("Contents") : nullptr;
  entries->contents = contents != nullptr && (contents->IsRef() || contents->IsArray()) ? contents : nullptr;
  // As written: each annotation is known by its object.
  if ((ctx->page.pageFlags & kAnnotationFlags) != 0 && within.Has("Annots")) entries->annots = &within.Written("Annots");
  // File order of the two decides which is read first.
  size_t index = 0;
  for (const auto& entry : dict.Entries()) {
    ++index;
    if (&entry.value == contents) entries->contentsAt = index;
    if (&entry.value == entries->annots) entries->annotsAt = index;
  }
  return Status::kOk;
}

// Annotations and, with PAGEOPT_WIDGETS, the page's form fields. An /Annots
// array that cannot be read, or memory running out, drops the annotations;
// a failure of the fields drops the fields. The page goes on either way.
// Damaged annotations or fields leave the page without them; running out of
// memory is answered (kNoMemory), not a page that lacks them unsaid.
Status ReadAnnotationsAndWidgets(DocContextTD* ctx, const PdfValue& annots, const ObjRefTD& pageRef) {
  ResetAppearanceBudget(&ctx->interactive.appearanceBudget);
  const Status annotations = ReadPageAnnotations(ctx, annots);
  if (!Ok(annotations)) ctx->page.annotations.clear();
  if (annotations == Status::kNoMemory) return annotations;
  if ((ctx->page.pageFlags & PAGEOPT_WIDGETS) == 0) return Status::kOk;
  const InteractiveReadTD reading = InteractiveReadOf(ctx);
  Status r = CollectPageFields(&reading, pageRef);
  if (Ok(r) && ctx->page.pageFields.size() > 1) {
    SortPageFields(ctx->interactive.acroForm.fields, &ctx->page.pageFields, 0, static_cast<int32_t>(ctx->page.pageFields.size()) - 1);
  }
  if (Ok(r)) r = ResolveFieldFonts(&reading);
  if (!Ok(r)) ctx->page.pageFields.clear();
  // Fields' texts are read through the form's fonts: where one of them was
  // read as Helvetica past the fonts' memory bound, a page listing fields
  // is cut by it, as a page whose own fonts were.
  if (ctx->interactive.acroForm.drFontsCut && !ctx->page.pageFields.empty()) ctx->page.fontsCut = true;
  return r == Status::kNoMemory ? r : Status::kOk;
}

// A reference leads to the object that holds the contents; one that cannot
// be entered counts as no contents. The object is taken from the object
// cache: pages that share one /Contents array parse it once, and an array
// is read without entering its object again (in an object stream, each
// entry would count its bytes into the document's work).
Status ReadContents(DocContextTD* ctx, const PdfValue& contents, const ObjRefTD& pageRef) {
  if (!contents.IsRef() || contents.AsRef().objectNumber <= 0) return ReadPageContentsValue(ctx, contents, pageRef);
  const ObjRefTD ref = contents.AsRef();
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> held = LoadObject(ctx, ref, &reached);
  if (reached == Status::kTooManyValues) return reached;  // refused whole: the page says why
  if (held != nullptr && held->IsArray()) return ReadPageContentsValue(ctx, *held, ref);
  ObjectVisit visit(ctx);
  if (!Ok(visit.Enter(ref))) return Status::kOk;
  if (held != nullptr) return ReadPageContentsValue(ctx, *held, ref);
  return ReadPageContents(ctx);
}

// Runs after the page was read: spacing in page units, bytes to the output
// encoding, the optional merge and sort.
void FinishTextRuns(DocContextTD* ctx) {
  FinishRunSpacingAndText(TextDecodeOf(ctx));
  if ((ctx->page.pageFlags & PAGEOPT_MERGE_TEXT) != 0) (void)MergeDuplicateTextRuns(ctx->page.textRuns);
  if ((ctx->page.pageFlags & PAGEOPT_SORT_TEXT) != 0) {
    (void)SortTextRuns(ctx->page.textRuns);
    (void)MergeDuplicateTextRuns(ctx->page.textRuns);
  }
}

int32_t ToInt(float value) {
  if (!(value > -2147483520.0f && value < 2147483520.0f)) return 0;
  return static_cast<int32_t>(value);
}


void BeginPageContent(DocContextTD* ctx) {
  ReleasePage(ctx);  // nothing to free unless the previous page was not ended
  ResetPaperInfo(&ctx->doc.paperInfo);
  ctx->doc.paperInfo.upright = 1;
  ctx->reading.objectNumber = 0;
  ctx->reading.objectGeneration = 0;
  ctx->reading.streamLength = 0;
  // A pattern cell left open belonged to the previous page: delivery starts
  // on the page.
  ctx->interp.replayMarker = 0;
  ResetContentBudget(ctx->doc.contentBudget);
  // Forms' XObjects are kept for one page: the page's flags decide what a walk reads.
  ctx->resources.formXObjects.clear();
  ctx->interp.resources = ResolvedValue();
}

// Annotation objects already read for the page: one listed twice is read
// once.
using ReadAnnotationSetTD = std::set<std::pair<int32_t, int32_t>>;

// Each annotation an /Annots array refers to, in order (arrays inside it
// read as part of it); a dictionary written in place yields no record. An
// annotation that cannot be reached or read costs only itself. Each element
// counts as an item of the document's work (pages may share one array of a
// million references): once that is spent the rest are passed over. kOk,
// or kNoMemory when memory runs out.
Status ReadAnnotationList(DocContextTD* ctx, const PdfValue& list, int32_t depth, ReadAnnotationSetTD* seen) {
  for (const PdfValue& item : list.Items()) {
    if (!ChargeContentItem(ctx->doc.contentBudget)) return Status::kOk;
    Status r = Status::kOk;
    if (item.IsRef() && item.AsRef().objectNumber > 0) {
      const ObjRefTD annotation = item.AsRef();
      if (!seen->emplace(annotation.objectNumber, annotation.generation).second) continue;
      ObjectVisit visit(ctx);
      r = visit.Enter(annotation);
      const InteractiveReadTD reading = InteractiveReadOf(ctx);
      if (Ok(r)) r = ReadAnnotation(&reading, annotation.objectNumber, annotation.generation);
    } else if (item.IsArray() && depth < kMaxValueDepth) {
      r = ReadAnnotationList(ctx, item, depth + 1, seen);
    }
    if (r == Status::kNoMemory) return r;
  }
  return Status::kOk;
}


Status ReadPageAnnotations(DocContextTD* ctx, const PdfValue& annots) {
  ReadAnnotationSetTD seen;
  if (!annots.IsRef()) return annots.IsArray() ? ReadAnnotationList(ctx, annots, 0, &seen) : Status::kOk;
  if (annots.AsRef().objectNumber <= 0) return Status::kOk;
  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> list = LoadObject(ctx, annots.AsRef(), &reached);
  if (!Ok(reached)) return reached;
  return list != nullptr && list->IsArray() ? ReadAnnotationList(ctx, *list, 0, &seen) : Status::kOk;
}

Status PreparePageContent(DocContextTD* ctx, const PageEntriesTD& entries, const ObjRefTD& pageRef,
                          ObjectVisit* pageVisit) {
  ctx->page.textRuns.reserve(16);
  ctx->interp.nestingDepth = 0;
  // Once the document's work is spent its pages keep their boxes only:
  // neither their resources nor their annotations are read.
  if (ContentBudgetSpent(ctx->doc.contentBudget)) {
    pageVisit->Leave();
    return Status::kOk;
  }
  // The two values are read in the order they stand in the file.
  Status r = Status::kOk;
  if (entries.contents != nullptr && entries.annots != nullptr && entries.contentsAt < entries.annotsAt) {
    r = ReadContents(ctx, *entries.contents, pageRef);
    if (Ok(r)) r = ReadAnnotationsAndWidgets(ctx, *entries.annots, pageRef);
  } else {
    if (entries.annots != nullptr) r = ReadAnnotationsAndWidgets(ctx, *entries.annots, pageRef);
    if (Ok(r) && entries.contents != nullptr) r = ReadContents(ctx, *entries.contents, pageRef);
  }
  pageVisit->Leave();
  if (!Ok(r)) return r;

  ctx->page.textRuns.shrink_to_fit();
  FinishTextRuns(ctx);
  if ((ctx->page.pageFlags & (PAGEOPT_ANNOTATIONS | PAGEOPT_LINKS_ONLY)) != 0) {
    const Status marked = MarkDecoratedText(&ctx->page);
    if (!Ok(marked)) return marked;
    if (!IsRecordingMode(ctx) && ctx->page.annotations.size() > 1) {
      const Status sorted =
          SortAnnotations(&ctx->page.annotations.list, 0, static_cast<int32_t>(ctx->page.annotations.size()) - 1);
      if (!Ok(sorted)) return sorted;
    }
  }
  return Status::kOk;
}

// Pdf_PageBegin once the handle is known good.
int BeginPage(DocContextTD* ctx, int* page, int flags) {
  const int32_t number = *page;
  if (number <= 0 || number > ctx->doc.pageCount) return PDF_ERR_PAGE;
  ctx->doc.currentPage = number;
  BeginPageContent(ctx);
  ctx->page.pageFlags = flags;
  if (ctx->reading.input == nullptr) return PDF_OK;

  auto found = ctx->doc.pageMap.find(number);
  if (found == ctx->doc.pageMap.end()) {
    (void)BuildPageMap(ctx);
    found = ctx->doc.pageMap.find(number);
    if (found == ctx->doc.pageMap.end()) {
      // Once the document's work is spent the tree's objects may no longer
      // be read: the page is cut by that bound, and the pages after it
      // are still the document's.
      if (ContentBudgetSpentBy(ctx->doc.contentBudget) == BudgetBoundTD::kDocument) return PDF_OK;
      // Not in the page tree: an empty page, and the last one, so that a
      // caller trusting a /Count beyond the tree stops here.
      ctx->page.outsideTree = true;
      return PDF_OK;
    }
  }
  const ObjRefTD pageRef = found->second;

  ObjectVisit visit(ctx);
  const Status entered = visit.Enter(pageRef);
  if (!Ok(entered)) return ToPdfResult(entered);
  PageEntriesTD entries;
  Status r = ReadPageDictionary(ctx, pageRef, &entries);
  if (!Ok(r)) {
    visit.Leave();
    return ToPdfResult(r);
  }
  r = PreparePageContent(ctx, entries, pageRef, &visit);
  // The page's dictionary is read once a page: kept, every page of a long
  // document would stay in the object cache until its bound evicts them.
  ctx->file.objectCache.Forget(pageRef);
  if (!Ok(r)) return ToPdfResult(r);
  ApplyPageBoxDefaults(&ctx->doc.paperInfo);
  if (ctx->doc.ocrLoaded != 0) {
    const Status ocr = RunOcrPageStep(ctx, page, &ctx->doc.paperInfo);
    if (!Ok(ocr)) return ToPdfResult(ocr);
  }
  ctx->doc.paperInfo.rotation = NormalizeRotation(ctx->doc.paperInfo.rotation);
  return PDF_OK;
}

}  // namespace

int Pdf_PageBegin(DocContextTD* handle, int* page, int flags) {
  if (handle == nullptr || page == nullptr) return PDF_ERR_HANDLE;
  int result = PDF_OK;
  try {
    result = BeginPage(handle, page, flags);
  } catch (...) {
    result = CaughtExportResult();
  }
  // What was read stays: the caller may take it, knowing it is not whole.
  if (result == PDF_ERR_NOMEMORY) handle->page.memoryCut = true;
  return result;
}

int Pdf_GetPageCut(DocContextTD* handle, int* cause) try {
  if (handle == nullptr || cause == nullptr) return PDF_ERR_HANDLE;
  const PageTD& page = handle->page;
  const BudgetBoundTD spentBy = ContentBudgetSpentBy(handle->doc.contentBudget);
  // A page the tree does not hold has no content to cut.
  if (page.outsideTree) *cause = PAGE_CUT_NONE;
  else if (page.memoryCut) *cause = PAGE_CUT_MEMORY;
  else if (page.textRunsCut) *cause = PAGE_CUT_TEXT_RUNS;
  // The fonts' memory bound grows with the file's size, as the document's work does.
  else if (spentBy == BudgetBoundTD::kDocument || page.fontsCut) *cause = PAGE_CUT_DOCUMENT_WORK;
  else if (spentBy == BudgetBoundTD::kPage) *cause = PAGE_CUT_PAGE_WORK;
  else *cause = PAGE_CUT_NONE;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

int Pdf_PageEnd(DocContextTD* handle) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  ReleasePage(handle);
  if (handle->doc.ocrLoaded != 0) OcrImagePageAnalyzeEnd();
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

namespace {

// The page's own stack comes back however a pattern cell's reading ends,
// and the replay members too unless the cell was recorded.
class PatternCellScope {
 public:
  PatternCellScope(DocContextTD* ctx, GraphicsStateStackTD* pageStack)
      : ctx_(ctx),
        pageStack_(pageStack),
        marker_(ctx->interp.replayMarker),
        cursor_(ctx->page.replayCursor),
        limit_(ctx->page.replayLimit),
        depth_(ctx->interp.nestingDepth),
        sequence_(ctx->page.sequenceCounter),
        paths_(ctx->page.pathList.size()),
        runs_(ctx->page.textRuns.size()),
        images_(ctx->page.images.size()) {}
  ~PatternCellScope() {
    EndNestedGraphicsStack(ctx_->interp.graphicsStack, pageStack_);
    if (recorded_) return;
    ctx_->interp.replayMarker = marker_;
    ctx_->page.replayCursor = cursor_;
    ctx_->page.replayLimit = limit_;
    ctx_->interp.nestingDepth = depth_;
    // A cell read in part leaves none of its items: read again, its items
    // would stand after them and take their sequence numbers' places.
    PageTD& page = ctx_->page;
    page.patternOrderMap.EraseFrom(sequence_);
    page.sequenceCounter = sequence_;
    page.pathList.TruncateTo(paths_);
    page.textRuns.TruncateTo(runs_);
    page.images.TruncateTo(images_);
    std::erase_if(page.imageCache, [this](const auto& cached) { return static_cast<size_t>(cached.second) >= images_; });
  }
  PatternCellScope(const PatternCellScope&) = delete;
  PatternCellScope& operator=(const PatternCellScope&) = delete;
  void Recorded() { recorded_ = true; }

 private:
  DocContextTD* ctx_;
  GraphicsStateStackTD* pageStack_;
  int32_t marker_;
  int32_t cursor_;
  int32_t limit_;
  int32_t depth_;
  int32_t sequence_;
  size_t paths_;
  size_t runs_;
  size_t images_;
  bool recorded_ = false;
};

}  // namespace

Status BeginPatternCell(DocContextTD* ctx, int32_t patternId, ByteBufferTD* content) {
  const size_t runsBefore = ctx->page.textRuns.size();
  GraphicsStateStackTD pageStack;
  Status r = BeginNestedGraphicsStack(ctx->interp.graphicsStack, &pageStack);
  if (!Ok(r)) return r;
  PatternCellScope scope(ctx, &pageStack);
  GraphicsStateTD* cell = CurrentGraphicsState(ctx);
  const MatrixTD ctm = cell->ctm;
  cell->Reset();
  cell->ctm = ctm;

  ctx->interp.nestingDepth = patternId;
  ctx->interp.replayMarker = kPatternReplayMarker;
  ctx->page.replayCursor = ctx->page.sequenceCounter;
  r = InterpretContentStream(ctx, content);
  if (!Ok(r)) return r;  // the page goes on as before the call
  ctx->page.replayLimit = ctx->page.sequenceCounter;
  ctx->page.patternReplayIndex[patternId] = {ctx->page.replayCursor, ctx->page.replayLimit};
  scope.Recorded();
  ctx->interp.nestingDepth = 0;
  for (size_t i = runsBefore; i < ctx->page.textRuns.size(); ++i) {
    PageRunTD* run = ctx->page.textRuns[i];
    if (run != nullptr && run->text.length > 0) (void)DecodeTextRun(TextDecodeOf(ctx), run);
  }
  return Status::kOk;
}

int Pdf_PatternBegin(DocContextTD* handle, int patternId) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  const auto recorded = ctx->page.patternReplayIndex.find(patternId);
  if (recorded != ctx->page.patternReplayIndex.end()) {
    ctx->interp.replayMarker = kPatternReplayMarker;
    ctx->page.replayCursor = recorded->second.first;
    ctx->page.replayLimit = recorded->second.second;
    return PDF_OK;
  }
  bool cut = false;
  ByteBufferTD* content = FindTilingPatternContent(ctx->resources.tilingPatterns, patternId, &cut);
  if (content == nullptr) return PDF_ERR_READ;
  // A cell decoded only in part is never run as if whole: the page is cut.
  if (cut) (void)ChargeContentBytes(ctx->doc.contentBudget, ContentBytesLeft(ctx->doc.contentBudget) + 1);
  return ToPdfResult(BeginPatternCell(ctx, patternId, content));
} catch (...) {
  return CaughtExportResult();
}

int Pdf_PatternEnd(DocContextTD* handle) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  handle->interp.replayMarker = 0;
  handle->page.replayCursor = 0;
  handle->page.replayLimit = 0;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}

Status StartType3Glyph(DocContextTD* ctx, int32_t fontIndex, int32_t code, const std::string& glyphName,
                       int32_t* cursor, int* width, int* lowerLeft, int* upperRight) {
  ctx->page.type3Delivery[1] = fontIndex;
  ctx->page.type3Delivery[2] = code;
  if (fontIndex < 0 || static_cast<size_t>(fontIndex) >= ctx->text.fonts.size()) return Status::kOk;
  const FontTD* font = ctx->text.fonts[static_cast<size_t>(fontIndex)];
  if (font == nullptr) return Status::kOk;
  for (size_t i = 0; i < font->type3Glyphs.size(); ++i) {
    const Type3GlyphTD& glyph = font->type3Glyphs[i];
    const size_t n = strnlen(glyph.glyphName, sizeof(glyph.glyphName));
    if (glyphName.size() != n || std::memcmp(glyphName.data(), glyph.glyphName, n) != 0) continue;
    ctx->page.type3Delivery[0] = static_cast<int32_t>(i);
    ctx->page.type3Delivery[3] = *cursor;
    *cursor = glyph.firstSequence;
    *width = ToInt(glyph.width);
    lowerLeft[0] = ToInt(glyph.llx);
    lowerLeft[1] = ToInt(glyph.lly);
    upperRight[0] = ToInt(glyph.urx);
    upperRight[1] = ToInt(glyph.ury);
    return Status::kOk;
  }
  return Status::kOk;
}

int Pdf_Type3GlyphBegin(DocContextTD* handle, int fontIndex, int code, int /*unused*/, int* cursor, int* width,
                        int* lowerLeft, int* upperRight) try {
  if (handle == nullptr || cursor == nullptr || width == nullptr || lowerLeft == nullptr || upperRight == nullptr)
    return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  if (fontIndex < 0 || static_cast<size_t>(fontIndex) >= ctx->text.fonts.size()) return PDF_ERR_STATE;
  FontTD* font = ctx->text.fonts[static_cast<size_t>(fontIndex)];
  if (font == nullptr || font->kind != 3) return PDF_ERR_STATE;
  *width = 0;
  lowerLeft[0] = lowerLeft[1] = 0;
  upperRight[0] = upperRight[1] = 0;
  const std::string name = GlyphNameForCode(font, code);
  if (font->type3Context == nullptr && ctx->reading.input != nullptr) {
    if (font->charProcs.unreached()) return ToPdfResult(font->charProcs.reach());
    if (!font->charProcs->IsNull()) {
      const int r = ToPdfResult(ReadType3CharProcs(ctx, font));
      if (r != PDF_OK) return r;
    }
  }
  if (name.empty() || font->type3Glyphs.empty()) return PDF_ERR_STATE;
  return ToPdfResult(StartType3Glyph(ctx, fontIndex, code, name, cursor, width, lowerLeft, upperRight));
} catch (...) {
  return CaughtExportResult();
}

int Pdf_Type3GlyphEnd(DocContextTD* handle) try {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  for (int32_t& word : handle->page.type3Delivery) word = -1;
  return PDF_OK;
} catch (...) {
  return CaughtExportResult();
}
