#include "document/page_begin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "content/content_order.h"
#include "content/graphics_state.h"
#include "content/page_resources.h"
#include "content/path_interpreter.h"
#include "content/resource_registry.h"
#include "document/content_delivery.h"
#include "document/dict_scan.h"
#include "document/doc_context.h"
#include "document/doc_release.h"
#include "document/ocr_extension.h"
#include "document/page_geometry.h"
#include "document/page_pending.h"
#include "document/page_tree.h"
#include "graphics/image_types.h"
#include "interactive/interactive_types.h"
#include "object/resolved_value.h"
#include "object/tokenizer.h"
#include "object/value_reader.h"
#include "text/font_reader.h"
#include "text/font_types.h"

namespace {

constexpr int32_t kAnnotationFlags = PAGEOPT_ANNOTATIONS | PAGEOPT_WIDGETS | PAGEOPT_LINKS_ONLY;
// A MediaBox not larger than this in either direction is taken from a Pages node.
constexpr float kUsableMediaSize = 1.0f;

void SeekInput(DocContextTD* ctx, int64_t position) {
  ctx->input->clear();
  SeekStream(ctx->input, position, 0);
}

bool IsUsableMediaBox(const PdfRectTD& box) {
  return std::fabs(box.urx - box.llx) > kUsableMediaSize && std::fabs(box.ury - box.lly) > kUsableMediaSize;
}

// The first top-level /Parent of the entered page, from the current position.
int ReadPageParent(DocContextTD* ctx, ObjRefTD* parent) {
  *parent = ObjRefTD{};
  DictScanTD scan;
  std::string token;
  for (;;) {
    const int r = NextDictKey(ctx->input, &scan, token);
    if (r == DICT_SCAN_END) return PDF_OK;
    if (r != PDF_OK) return r;
    if (token == "/Parent") {
      if (ReadObjectRef(ctx->input, parent) != 0 || parent->objectNumber <= 0) *parent = ObjRefTD{};
      return PDF_OK;
    }
  }
}

// Geometry the page inherits from its Pages node.
void InheritPageGeometry(DocContextTD* ctx, const ObjRefTD& parent) {
  const std::vector<PagesNodeInfoTD>& nodes = ctx->pagesNodes;
  if (parent.objectNumber <= 0 || nodes.empty()) return;
  const int index = FindPagesNodeInfo(ctx, parent.objectNumber, parent.generation);
  ctx->paperInfo = nodes[static_cast<size_t>(index >= 0 ? index : 0)].info;
  if (IsUsableMediaBox(ctx->paperInfo.mediaBox)) return;
  for (const PagesNodeInfoTD& node : nodes) {
    if (std::fabs(node.info.mediaBox.urx - node.info.mediaBox.llx) > kUsableMediaSize) {
      ctx->paperInfo.mediaBox = node.info.mediaBox;
      return;
    }
  }
}

// /Resources: an object that an earlier page read already only has its
// fonts read again for this page.
int ReadPageResources(DocContextTD* ctx, const ObjRefTD& pageRef, int64_t valuePosition) {
  ObjRefTD ref{};
  if (ReadObjectRef(ctx->input, &ref) == 0 && ref.objectNumber > 0 &&
      RegisterResourceObject(ctx, "Resources", ref.objectNumber) == 1) {
    page_pending::SetExtGStatePage(ctx, ctx->currentPage);
    (void)ReadPageFonts(ctx, "/Font", ref.objectNumber, ref.generation);  // 1: no /Font, nothing to register
    return PDF_OK;
  }
  SeekInput(ctx, valuePosition);
  int r = ReadResolvedValue(ctx, ReadPageResourcesDict);
  if (r != PDF_OK) return r;
  SeekInput(ctx, valuePosition);
  r = ReadResourcesObject(ctx, &pageRef);
  ctx->input->clear();
  return r;
}

// Whether the value at the current position is a reference or an array
// (the first token is read).
bool IsReferenceOrArray(DocContextTD* ctx) {
  ObjRefTD ref{};
  if (ReadObjectRef(ctx->input, &ref) == 0) return true;
  std::string token;
  return ReadStreamToken(ctx->input, token) == PDF_OK && token == "[";
}

// Step through the page dictionary (entered, input just after "obj").
int ReadPageDictionary(DocContextTD* ctx, const ObjRefTD& pageRef, int64_t* contentsPosition,
                       int64_t* annotsPosition) {
  *contentsPosition = 0;
  *annotsPosition = 0;
  const int64_t start = TellStream(ctx->input);
  ObjRefTD parent{};
  int r = ReadPageParent(ctx, &parent);
  if (r != PDF_OK) return r;
  InheritPageGeometry(ctx, parent);
  ctx->paperInfo.upright = 1;
  SeekInput(ctx, start);

  DictScanTD scan;
  std::string token;
  for (;;) {
    r = NextDictKey(ctx->input, &scan, token);
    if (r == DICT_SCAN_END) break;
    if (r != PDF_OK) return r;
    const int64_t value = TellStream(ctx->input);
    if (token == "/Resources") {
      r = ReadPageResources(ctx, pageRef, value);
    } else if (token == "/Contents") {
      *contentsPosition = IsReferenceOrArray(ctx) ? value : 0;
    } else if (token == "/Annots") {
      if ((ctx->pageFlags & kAnnotationFlags) != 0) *annotsPosition = value;
    } else if (token == "/MediaBox" || token == "/CropBox" || token == "/ArtBox" || token == "/BleedBox" ||
               token == "/TrimBox") {
      r = ReadPageBox(ctx, token, &ctx->paperInfo);
    } else if (token == "/Rotate") {
      int32_t rotation = 0;
      r = ReadResolvedValueWith(ctx, &rotation, ReadIntegerCallback);
      if (r == 1) return PDF_OK;  // not an integer: what was read so far stands
      if (r == PDF_OK) {
        ctx->paperInfo.rotation = rotation;
        ctx->paperInfo.upright = IsUprightRotation(rotation);
      }
    } else if (token == "/Type") {
      r = ReadRawToken(ctx->input, token);  // its name value is no key
      continue;
    } else {
      continue;  // the scan passes over the value
    }
    if (r != PDF_OK) return r;
    SeekInput(ctx, value);  // the scan passes over the value itself
  }
  return PDF_OK;
}

// Annotations and, with PAGEOPT_WIDGETS, the page's form fields. A failure
// drops them: the page goes on without.
void ReadAnnotationsAndWidgets(DocContextTD* ctx, int64_t position, const ObjRefTD& pageRef) {
  SeekInput(ctx, position);
  int r = ReadPageAnnotations(ctx);
  if (r == PDF_OK && (ctx->pageFlags & PAGEOPT_WIDGETS) != 0) {
    r = page_pending::CollectPageFields(ctx, &pageRef);
    if (r == PDF_OK && ctx->pageFields.size() > 1) {
      page_pending::SortPageFields(ctx, &ctx->pageFields, 0, static_cast<int32_t>(ctx->pageFields.size()) - 1);
    }
    if (r == PDF_OK) r = page_pending::ResolveFieldFonts(ctx, ctx->languageName.c_str(), ctx->encodingName.c_str());
  }
  if (r != PDF_OK) {
    FreeAnnotations(ctx);
    ctx->pageFields.clear();
  }
}

int ReadContents(DocContextTD* ctx, int64_t position) {
  SeekInput(ctx, position);
  return ReadResolvedValue(ctx, ReadPageContents);
}

// Runs after the page was read: spacing in page units, bytes to the output
// encoding, the optional merge and sort.
void FinishTextRuns(DocContextTD* ctx) {
  const bool recording = IsRecordingMode(ctx) != 0;
  for (TxtTD* run : ctx->textRuns) {
    if (run == nullptr) continue;
    TxtTD scratch;
    CopyTextRunToItem(ctx, &scratch, run);
    if (!recording) {
      const MatrixTD& m = run->item.textMatrix;
      const float factor = std::max(std::fabs(m.a), std::fabs(m.c)) * run->item.horizontalScaling * 0.01f;
      run->item.charSpacing *= factor;
      run->item.wordSpacing *= factor;
    }
    std::memcpy(run->item.languageName, scratch.item.languageName, sizeof(run->item.languageName));
    if (run->text.length > 0) page_pending::DecodeTextRun(ctx, run);
  }
  if ((ctx->pageFlags & PAGEOPT_MERGE_TEXT) != 0) page_pending::MergeDuplicateTextRuns(ctx);
  if ((ctx->pageFlags & PAGEOPT_SORT_TEXT) != 0) {
    page_pending::SortTextRuns(ctx);
    page_pending::MergeDuplicateTextRuns(ctx);
  }
}

int32_t ToInt(float value) {
  if (!(value > -2147483520.0f && value < 2147483520.0f)) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

void ClearPageImages(DocContextTD* ctx) {
  for (ImgTD& image : ctx->images) FreeImageData(&image);
  ctx->images.clear();
  ctx->imageCache.clear();
}

void ClearPageGraphics(DocContextTD* ctx) { FreePagePaths(ctx); }

int BeginPageContent(DocContextTD* ctx) {
  EndPageContent(ctx);  // nothing to free unless the previous page was not ended
  ctx->pageFields.clear();
  BeginInterpreterPage(ctx);
  ResetPaperInfo(&ctx->paperInfo);
  ctx->paperInfo.upright = 1;
  ctx->objectNumber = 0;
  ctx->objectGeneration = 0;
  ctx->streamLength = 0;
  ctx->textRuns.clear();
  ctx->visiblePageWidth = 0.0f;
  ctx->visiblePageHeight = 0.0f;
  // A pattern cell or glyph left open belonged to the previous page (its
  // replay index and sub-contexts are gone): delivery starts on the page.
  ctx->replayMarker = 0;
  ctx->replayCursor = 0;
  ctx->replayLimit = 0;
  ctx->type3Delivery[0] = ctx->type3Delivery[1] = ctx->type3Delivery[2] = -1;
  ctx->type3Delivery[3] = 0;
  return PDF_OK;
}

int EndPageContent(DocContextTD* ctx) {
  EndInterpreterPage(ctx);  // paths, state stack, order maps, recorded matrices, stream list
  ctx->patternReplayIndex.clear();
  FreeTextRuns(ctx);
  ClearPageImages(ctx);
  FreeAnnotations(ctx);
  for (FontTD* font : ctx->fonts) {
    if (font == nullptr || font->type3Context == nullptr) continue;
    FreePageLists(font->type3Context);  // made again when a glyph of the font is next needed
    font->type3Context = nullptr;
  }
  return PDF_OK;
}

int ReadPageAnnotations(DocContextTD* ctx) {
  std::istream* in = ctx->input;
  const int64_t start = TellStream(in);
  ObjectVisitTD arrayVisit;
  ObjRefTD ref{};
  if (ReadObjectRef(in, &ref) == 0) {
    if (ref.objectNumber <= 0) return PDF_OK;
    const int r = EnterObjectVisit(ctx, ref, &arrayVisit);
    if (r != PDF_OK) return r;
    in = ctx->input;
  }
  std::string token;
  int r = ReadStreamToken(in, token);
  if (r == PDF_OK && token == "[") {
    for (;;) {
      ObjRefTD annotation{};
      if (ReadObjectRef(ctx->input, &annotation) == 0) {
        if (annotation.objectNumber <= 0) continue;
        ObjectVisitTD visit;
        r = EnterObjectVisit(ctx, annotation, &visit);
        if (r != PDF_OK) break;
        r = page_pending::ReadAnnotation(ctx, annotation.objectNumber, annotation.generation);
        LeaveObjectVisit(ctx, &visit);
        if (r != PDF_OK) break;
        continue;
      }
      r = ReadStreamToken(ctx->input, token);
      if (r != PDF_OK || token == "]" || token == "endobj" || token == "obj") break;
      if (token == "<<") {
        // A direct annotation dictionary yields no record.
        r = SkipDictionary(ctx->input);
        if (r == DICT_SCAN_END) r = PDF_OK;
        if (r != PDF_OK) break;
      }
    }
  }
  if (arrayVisit.entered) {
    LeaveObjectVisit(ctx, &arrayVisit);
  } else {
    SeekInput(ctx, start);
  }
  return r;
}

int PreparePageContent(DocContextTD* ctx, int64_t contentsPosition, int64_t annotsPosition,
                       const ObjRefTD& pageRef, ObjectVisitTD* pageVisit) {
  try {
    ctx->textRuns.reserve(16);
  } catch (const std::bad_alloc&) {
    LeaveObjectVisit(ctx, pageVisit);
    return PDF_ERR_NOMEMORY;
  }
  ctx->nestingDepth = 0;
  // The two values are read in the order they stand in the file.
  int r = PDF_OK;
  if (contentsPosition > 0 && contentsPosition < annotsPosition) {
    r = ReadContents(ctx, contentsPosition);
    if (r == PDF_OK) ReadAnnotationsAndWidgets(ctx, annotsPosition, pageRef);
  } else {
    if (annotsPosition > 0) ReadAnnotationsAndWidgets(ctx, annotsPosition, pageRef);
    if (contentsPosition > 0) r = ReadContents(ctx, contentsPosition);
  }
  LeaveObjectVisit(ctx, pageVisit);
  if (r != PDF_OK) return r;

  ctx->textRuns.shrink_to_fit();
  FinishTextRuns(ctx);
  if ((ctx->pageFlags & (PAGEOPT_ANNOTATIONS | PAGEOPT_LINKS_ONLY)) != 0) {
    page_pending::MarkDecoratedText(ctx);
    if (!IsRecordingMode(ctx) && ctx->annotations.size() > 1) {
      page_pending::SortAnnotations(ctx, 0, static_cast<int32_t>(ctx->annotations.size()) - 1);
    }
  }
  return PDF_OK;
}

int Pdf_PageBegin(DocContextTD* handle, int* page, int flags) {
  if (handle == nullptr || page == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  const int32_t number = *page;
  if (number > ctx->pageCount) return PDF_ERR_PAGE;
  ctx->currentPage = number;
  ctx->pageFlags = flags;
  BeginPageContent(ctx);  // also the text-object counter
  if (number <= 0 || ctx->input == nullptr) return PDF_OK;

  auto found = ctx->pageMap.find(number);
  if (found == ctx->pageMap.end()) {
    BuildPageMap(ctx);
    found = ctx->pageMap.find(number);
    if (found == ctx->pageMap.end()) return PDF_OK;  // not in the page tree: an empty page
  }
  const ObjRefTD pageRef = found->second;

  ObjectVisitTD visit;
  int r = EnterObjectVisit(ctx, pageRef, &visit);
  if (r != PDF_OK) return r;
  int64_t contents = 0;
  int64_t annots = 0;
  r = ReadPageDictionary(ctx, pageRef, &contents, &annots);
  if (r != PDF_OK) {
    LeaveObjectVisit(ctx, &visit);
    return r;
  }
  r = PreparePageContent(ctx, contents, annots, pageRef, &visit);
  if (r != PDF_OK) return r;
  r = ApplyPageBoxDefaults(&ctx->paperInfo);
  if (r != PDF_OK) return r;
  if (ctx->ocrLoaded != 0) {
    r = RunOcrPageStep(ctx, page, &ctx->paperInfo);
    if (r != PDF_OK) return r;
  }
  ctx->paperInfo.rotation = NormalizeRotation(ctx->paperInfo.rotation);
  return PDF_OK;
}

int Pdf_PageEnd(DocContextTD* handle) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  EndPageContent(handle);
  if (handle->ocrLoaded != 0) OcrImagePageAnalyzeEnd();
  return PDF_OK;
}

int BeginPatternCell(DocContextTD* ctx, int32_t patternId, ByteBufferTD* content) {
  const size_t runsBefore = ctx->textRuns.size();
  const int32_t savedMarker = ctx->replayMarker;
  const int32_t savedCursor = ctx->replayCursor;
  const int32_t savedLimit = ctx->replayLimit;
  const int32_t savedDepth = ctx->nestingDepth;
  GraphicsStateStackTD pageStack;
  int r = BeginNestedGraphicsStack(ctx, &pageStack);
  if (r != PDF_OK) return r;
  GraphicsStateTD* cell = CurrentGraphicsState(ctx);
  const MatrixTD ctm = cell->ctm;
  cell->Reset();
  cell->ctm = ctm;

  ctx->nestingDepth = patternId;
  ctx->replayMarker = kPatternReplayMarker;
  ctx->replayCursor = ctx->sequenceCounter;
  r = InterpretContentStream(ctx, content);
  if (r == PDF_OK) {
    ctx->replayLimit = ctx->sequenceCounter;
    try {
      ctx->patternReplayIndex[patternId] = {ctx->replayCursor, ctx->replayLimit};
    } catch (const std::bad_alloc&) {
      r = PDF_ERR_NOMEMORY;
    }
  }
  if (r != PDF_OK) {
    // The page goes on as before the call.
    EndNestedGraphicsStack(ctx, &pageStack);
    ctx->replayMarker = savedMarker;
    ctx->replayCursor = savedCursor;
    ctx->replayLimit = savedLimit;
    ctx->nestingDepth = savedDepth;
    return r;
  }
  ctx->nestingDepth = 0;
  for (size_t i = runsBefore; i < ctx->textRuns.size(); ++i) {
    TxtTD* run = ctx->textRuns[i];
    if (run != nullptr && run->text.length > 0) page_pending::DecodeTextRun(ctx, run);
  }
  EndNestedGraphicsStack(ctx, &pageStack);
  return PDF_OK;
}

int Pdf_PatternBegin(DocContextTD* handle, int patternId) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  const auto recorded = ctx->patternReplayIndex.find(patternId);
  if (recorded != ctx->patternReplayIndex.end()) {
    ctx->replayMarker = kPatternReplayMarker;
    ctx->replayCursor = recorded->second.first;
    ctx->replayLimit = recorded->second.second;
    return PDF_OK;
  }
  ByteBufferTD* content = page_pending::FindTilingPatternContent(ctx, patternId);
  if (content == nullptr) return PDF_ERR_READ;
  return BeginPatternCell(ctx, patternId, content);
}

int Pdf_PatternEnd(DocContextTD* handle) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  handle->replayMarker = 0;
  handle->replayCursor = 0;
  handle->replayLimit = 0;
  return PDF_OK;
}

int StartType3Glyph(DocContextTD* ctx, int32_t fontIndex, int32_t code, const std::string& glyphName,
                    int32_t* cursor, int* width, int* lowerLeft, int* upperRight) {
  ctx->type3Delivery[1] = fontIndex;
  ctx->type3Delivery[2] = code;
  if (fontIndex < 0 || static_cast<size_t>(fontIndex) >= ctx->fonts.size()) return PDF_OK;
  const FontTD* font = ctx->fonts[static_cast<size_t>(fontIndex)];
  if (font == nullptr) return PDF_OK;
  for (size_t i = 0; i < font->type3Glyphs.size(); ++i) {
    const Type3GlyphTD& glyph = font->type3Glyphs[i];
    const size_t n = strnlen(glyph.glyphName, sizeof(glyph.glyphName));
    if (glyphName.size() != n || std::memcmp(glyphName.data(), glyph.glyphName, n) != 0) continue;
    ctx->type3Delivery[0] = static_cast<int32_t>(i);
    ctx->type3Delivery[3] = *cursor;
    *cursor = glyph.firstSequence;
    *width = ToInt(glyph.width);
    lowerLeft[0] = ToInt(glyph.llx);
    lowerLeft[1] = ToInt(glyph.lly);
    upperRight[0] = ToInt(glyph.urx);
    upperRight[1] = ToInt(glyph.ury);
    return PDF_OK;
  }
  return PDF_OK;
}

int Pdf_Type3GlyphBegin(DocContextTD* handle, int fontIndex, int code, int /*unused*/, int* cursor, int* width,
                        int* lowerLeft, int* upperRight) {
  if (handle == nullptr || cursor == nullptr || width == nullptr || lowerLeft == nullptr || upperRight == nullptr)
    return PDF_ERR_HANDLE;
  DocContextTD* ctx = handle;
  if (fontIndex < 0 || static_cast<size_t>(fontIndex) >= ctx->fonts.size()) return PDF_ERR_STATE;
  FontTD* font = ctx->fonts[static_cast<size_t>(fontIndex)];
  if (font == nullptr || font->kind != 3) return PDF_ERR_STATE;
  *width = 0;
  lowerLeft[0] = lowerLeft[1] = 0;
  upperRight[0] = upperRight[1] = 0;
  const std::string name = GlyphNameForCode(font, code);
  if (font->type3Context == nullptr && font->charProcsPosition > 0 && ctx->input != nullptr) {
    ObjectVisitTD visit;
    int r = EnterObjectVisit(ctx, font->charProcsRef, &visit);
    if (r != PDF_OK) return r;
    SeekInput(ctx, font->charProcsPosition);
    r = ReadResolvedValueWith(ctx, font, page_pending::ReadType3CharProcs);
    LeaveObjectVisit(ctx, &visit);
    if (r != PDF_OK) return r;
  }
  if (name.empty() || font->type3Glyphs.empty()) return PDF_ERR_STATE;
  return StartType3Glyph(ctx, fontIndex, code, name, cursor, width, lowerLeft, upperRight);
}

int Pdf_Type3GlyphEnd(DocContextTD* handle) {
  if (handle == nullptr) return PDF_ERR_HANDLE;
  for (int32_t& word : handle->type3Delivery) word = -1;
  return PDF_OK;
}
