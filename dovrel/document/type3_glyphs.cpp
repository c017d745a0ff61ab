#include "document/type3_glyphs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <dovrel/pdf_result.h>

#include "content/content_interpreter.h"
#include "state/graphics_state.h"
#include "content/page_resources.h"
#include "document/doc_context.h"
#include "content/content_records.h"
#include "document/type3_context.h"
#include "object/object_resolver.h"
#include "object/object_visit.h"
#include "bytes/status.h"
#include "object/stream_position_guard.h"
#include "text/font_types.h"
#include "text/text_run_decode.h"

namespace {

constexpr float kDefaultMetrics[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

// Marks the font as being read for as long as the scope lasts.
class ReadingMark {
 public:
  ReadingMark(DocContextTD* ctx, const FontTD* font) : list_(ctx->text.type3Reading) { list_.push_back(font); }
  ~ReadingMark() { list_.pop_back(); }
  ReadingMark(const ReadingMark&) = delete;
  ReadingMark& operator=(const ReadingMark&) = delete;

 private:
  std::vector<const FontTD*>& list_;
};

// The font's Resources read for its procedures, under a scope of their own
// as a form's are; the document's current scope and XObject map come back
// when the procedures have run.
class GlyphResourceScope {
 public:
  explicit GlyphResourceScope(DocContextTD* ctx) : ctx_(ctx), savedPage_(ctx->doc.currentPage) {}
  ~GlyphResourceScope() {
    if (mapParked_) ctx_->resources.xobjectMap = std::move(parkedMap_);
    ctx_->doc.currentPage = savedPage_;
  }
  GlyphResourceScope(const GlyphResourceScope&) = delete;
  GlyphResourceScope& operator=(const GlyphResourceScope&) = delete;

  Status Read(const FontTD& font) {
    if (font.objectNumber <= 0) return Status::kOk;
    const ObjRefTD fontRef{font.objectNumber, font.generation};
    const ResolvedValue dict = ResolveReference(ctx_, fontRef);
    if (!dict->IsDict()) return Status::kOk;
    // As written: resources are registered once, by the object that holds them.
    const PdfValue* resources = &dict.Written("Resources");
    if (resources->IsNull()) return Status::kOk;
    const int64_t scope = static_cast<int64_t>(ctx_->doc.pageCount) + font.objectNumber;
    ctx_->doc.currentPage = static_cast<int32_t>(std::min<int64_t>(scope, INT32_MAX));
    parkedMap_ = std::move(ctx_->resources.xobjectMap);
    ctx_->resources.xobjectMap = XObjectMapTD();
    mapParked_ = true;
    const Status r = ReadResourcesValueOnce(ctx_, *resources, fontRef, 1);
    if (!Ok(r)) return r;
    return ReadResourcesObjectValue(ctx_, *resources, fontRef, fontRef);
  }

 private:
  DocContextTD* ctx_;
  int32_t savedPage_;
  bool mapParked_ = false;
  XObjectMapTD parkedMap_;
};

int32_t MetricWord(float value) {
  if (!(value > -2147483520.0f && value < 2147483520.0f)) return 0;
  return static_cast<int32_t>(value);
}

// The sub-context's stack back to its one first state.
void ResetType3Stack(DocContextTD* sub) {
  ResetGraphicsStack(&sub->interp.graphicsStack);
  InitType3GraphicsState(&sub->interp.graphicsStack.states[0]);
}

// One procedure into its glyph record. A procedure that cannot be read
// leaves the glyph as far as it was drawn; kNoMemory when memory ran out
// (the glyph would pass for whole), else kOk.
Status InterpretGlyph(DocContextTD* sub, const std::string& key, const PdfValue& procedure, Type3GlyphTD* glyph) {
  const size_t n = std::min(key.size(), sizeof(glyph->glyphName) - 1);
  std::memcpy(glyph->glyphName, key.data(), n);
  glyph->glyphName[n] = '\0';
  float* metrics = sub->interp.glyphMetrics;
  std::copy(std::begin(kDefaultMetrics), std::end(kDefaultMetrics), metrics);
  glyph->firstSequence = sub->page.sequenceCounter;
  Status r = Status::kOk;
  if (procedure.IsRef() && procedure.AsRef().objectNumber > 0) {
    ResetType3Stack(sub);
    sub->interp.nestingDepth = 1;
    // The input is the document's: back where it stood, whatever the procedure does.
    const StreamPositionGuard back(sub);
    ObjectVisit visit(sub);
    if (Ok(visit.Enter(procedure.AsRef()))) r = ReadPageContents(sub);
    sub->interp.nestingDepth = 0;
  }
  glyph->lastSequence = sub->page.sequenceCounter;
  glyph->width = metrics[0];
  glyph->word = MetricWord(metrics[1]);
  glyph->llx = metrics[2];
  glyph->lly = metrics[3];
  glyph->urx = metrics[4];
  glyph->ury = metrics[5];
  return r == Status::kNoMemory ? r : Status::kOk;
}

// Fills the font's (fresh) sub-context from ctx, the context that asked
// for the glyphs: the page's flags and visible size, the form path (forms
// in glyphs count against the same bound) and the form exclusion; one
// first state.
void SetUpType3Context(FontTD* font, DocContextTD* ctx) {
  DocContextTD* sub = Type3ContextOf(*font);
  sub->interp.type3Depth = ctx->interp.type3Depth + 1;
  sub->interp.formPath = ctx->interp.formPath;
  sub->interp.formExclusion = ctx->interp.formExclusion;
  sub->page.pageFlags = ctx->page.pageFlags;
  sub->page.outsideTree = ctx->page.outsideTree;
  sub->page.visiblePageWidth = ctx->page.visiblePageWidth;
  sub->page.visiblePageHeight = ctx->page.visiblePageHeight;
  ResetType3Stack(sub);
}

}  // namespace

void InitType3GraphicsState(GraphicsStateTD* state) { *state = GraphicsStateTD(); }

Status ReadType3CharProcs(DocContextTD* ctx, FontTD* font) {
  if (ctx == nullptr || font == nullptr) return Status::kOk;
  const auto& reading = ctx->text.type3Reading;
  if (std::find(reading.begin(), reading.end(), font) != reading.end()) return Status::kOk;
  if (ctx->interp.type3Depth >= kMaxType3Nesting) return Status::kOk;

  // Held here: the font's copy is the one a nested read may replace.
  const ResolvedValue procs = font->charProcs;

  // A read that does not finish leaves no glyph table: the font reads as
  // not read yet, and a later call reads the table whole.
  struct UnfinishedTable {
    FontTD* font;
    bool finished = false;
    ~UnfinishedTable() {
      if (finished) return;
      font->type3Glyphs.clear();
      font->type3Context.reset();
    }
  } table{font};
  try {
    auto fresh = std::make_unique<Type3GlyphContextTD>(*ctx);
    font->type3Glyphs.clear();
    font->type3Context = std::move(fresh);
    SetUpType3Context(font, ctx);
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  DocContextTD* sub = Type3ContextOf(*font);
  const ReadingMark mark(ctx, font);
  const StreamPositionGuard back(ctx);

  // Resources that cannot be read leave the procedures the names in force.
  GlyphResourceScope resources(sub);
  (void)resources.Read(*font);
  if (!procs->IsDict()) {
    table.finished = true;
    return Status::kOk;
  }
  try {
    font->type3Glyphs.reserve(procs->size());
    // In file order: each glyph takes the page's next sequence numbers.
    for (const auto& entry : procs->Entries()) {
      Type3GlyphTD glyph;
      const Status r = InterpretGlyph(sub, entry.key, entry.value, &glyph);
      if (!Ok(r)) return r;  // the table is left unfinished
      font->type3Glyphs.push_back(glyph);
    }
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
  ResetType3Stack(sub);
  for (PageRunTD* run : sub->page.textRuns) {
    if (run != nullptr && run->text.length > 0) (void)DecodeTextRun(TextDecodeOf(sub), run);
  }
  table.finished = true;
  return Status::kOk;
}
