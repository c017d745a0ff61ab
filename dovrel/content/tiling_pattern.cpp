#include "content/tiling_pattern.h"

#include <algorithm>
#include <memory>
#include <string>

#include <dovrel/pdf_result.h>

#include "state/content_budget.h"
#include "state/content_order.h"
#include "content/page_resources.h"
#include "content/content_context.h"
#include "content/content_records.h"
#include "graphics/shading_reader.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

// Refuses a pattern object that is already being read (patterns whose
// Resources name each other or themselves, bodies that refer back) and
// reads nested deeper than kMaxPatternNesting.
class PatternReadScope {
 public:
  PatternReadScope(TilingPatternListTD* list, int32_t objectNumber) : list_(list) {
    std::vector<int32_t>& reading = list->reading;
    if (reading.size() >= kMaxPatternNesting) return;
    if (std::find(reading.begin(), reading.end(), objectNumber) != reading.end()) return;
    reading.push_back(objectNumber);
    entered_ = true;
  }
  ~PatternReadScope() {
    if (entered_) list_->reading.pop_back();
  }
  PatternReadScope(const PatternReadScope&) = delete;
  PatternReadScope& operator=(const PatternReadScope&) = delete;
  bool entered() const { return entered_; }

 private:
  TilingPatternListTD* list_;
  bool entered_ = false;
};

// While the dictionary is read, resources are registered under the names
// the replay of the cell asks for: the pattern's number as nesting depth,
// the replay marker set.
class ReplayNamingScope {
 public:
  ReplayNamingScope(ContentContextTD* ctx, int32_t objectNumber)
      : ctx_(ctx), depth_(ctx->interp.nestingDepth), marker_(ctx->interp.replayMarker) {
    ctx->interp.nestingDepth = objectNumber;
    ctx->interp.replayMarker = kPatternReplayMarker;
  }
  ~ReplayNamingScope() {
    ctx_->interp.nestingDepth = depth_;
    ctx_->interp.replayMarker = marker_;
  }
  ReplayNamingScope(const ReplayNamingScope&) = delete;
  ReplayNamingScope& operator=(const ReplayNamingScope&) = delete;

 private:
  ContentContextTD* ctx_;
  int32_t depth_;
  int32_t marker_;
};

class OwnedFilterList {
 public:
  OwnedFilterList() = default;
  ~OwnedFilterList() { ReleaseFilterList(&list); }
  OwnedFilterList(const OwnedFilterList&) = delete;
  OwnedFilterList& operator=(const OwnedFilterList&) = delete;
  FilterListTD list;
};

// Every member zero, the ExtGState block included (its alphas too).
void ZeroExtGState(ExtGStateTD* values) {
  values->Reset();
  values->renderingIntent = 0;
  values->blackGeneration2 = ObjRefTD{};
  values->undercolorRemoval2 = ObjRefTD{};
  values->halftoneId = 0;
  values->softMaskId = 0;
}

// Only an integer 1 names the first kind; 1.0 does not.
bool IsOne(const PdfValue& v) { return v.kind() == ValueKind::kInt && v.AsInt64() == 1; }

float NumberOf(const ResolvedValue& v) { return v->IsNumber() ? v->AsFloat() : 0.0f; }

// Up to n numbers of an array (references followed) into out; slots whose
// element is missing or no number keep their value.
void ReadNumbers(const ResolvedValue& array, float* out, size_t n) {
  for (size_t i = 0; i < n && i < array->size(); ++i) {
    const ResolvedValue element = array.At(i);
    if (element->IsNumber()) out[i] = element->AsFloat();
  }
}

void ReadMatrix(const ResolvedValue& array, MatrixTD* m) {
  float v[6] = {m->a, m->b, m->c, m->d, m->e, m->f};
  ReadNumbers(array, v, 6);
  *m = MatrixTD{v[0], v[1], v[2], v[3], v[4], v[5]};
}

// A reference is read into the record; of a dictionary written in place,
// each entry that is a reference (the last read stands).
void ReadPatternExtGState(ContentContextTD* ctx, const PdfValue& value, TilingPatternTD* pattern) {
  pattern->flags |= kPatternOwnsExtGState;
  if (value.IsRef()) {
    (void)ReadExtGState(ctx, &pattern->extGState, value.AsRef());
    return;
  }
  for (size_t i = 0; value.IsDict() && i < value.size(); ++i) {
    if (value[i].IsRef()) (void)ReadExtGState(ctx, &pattern->extGState, value[i].AsRef());
  }
}

void ReadPatternShading(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& self, TilingPatternTD* pattern) {
  if (value.IsRef() && value.AsRef().objectNumber > 0) {
    pattern->shadingId = value.AsRef().objectNumber;
    (void)ReadShading(ColorReadOf(ctx), value, 0, self, "");
  } else if (value.IsDict()) {
    pattern->shadingId = self.objectNumber;
    (void)ReadShading(ColorReadOf(ctx), value, self.objectNumber, self, "");
  }
}

const TilingPatternTD* LastRecordOf(const ContentContextTD* ctx, int32_t objectNumber) {
  const TilingPatternListTD& list = ctx->resources.tilingPatterns;
  const auto found = list.byObject.find(objectNumber);
  return found != list.byObject.end() ? list.records[found->second.second].get() : nullptr;
}

// The first record of the object; null when none.
TilingPatternTD* FirstRecordOf(const TilingPatternListTD& list, int32_t objectNumber) {
  const auto found = list.byObject.find(objectNumber);
  return found != list.byObject.end() ? list.records[found->second.first].get() : nullptr;
}

// A body that only refers to another pattern stands for that pattern: its
// values and cell, under this object's number. The copy owns no lists.
Status TakeReferencedPattern(const TilingPatternTD& from, TilingPatternTD* to) {
  to->patternType = from.patternType;
  to->paintType = from.paintType;
  to->tilingType = from.tilingType;
  std::copy(std::begin(from.bbox), std::end(from.bbox), std::begin(to->bbox));
  to->xStep = from.xStep;
  to->yStep = from.yStep;
  to->shadingId = from.shadingId;
  to->extGState = from.extGState;
  to->extGState.transferFunctions.clear();
  to->extGState.transferFunctions2.clear();
  to->extGState.blendModes.clear();
  to->extGState.blendModeCount = 0;
  to->matrix = from.matrix;
  to->contentCut = from.contentCut;
  if (from.content->length <= 0 || from.content->data == nullptr) return Status::kOk;
  return AppendByteBuffer(to->content.get(), from.content->data, from.content->length);
}

// The dictionary's keys (a repeated key counts with its last value), then
// the cell's data. Answers the failure that ends the read; *keep says
// whether the record is still appended.
Status ReadPatternBody(ContentContextTD* ctx, const ResolvedValue& body, TilingPatternTD* pattern, bool* keep) {
  *keep = true;
  const ObjRefTD& self = body.object();
  LengthSlotGuard lengthSlot(ctx);
  ctx->reading.streamLength = 0;
  OwnedFilterList filters;
  // The types follow references; the values after them are taken as
  // written: the stream entries' reader follows references itself, and the
  // resource, state and shading readers key what they read by its object.
  auto read = [&body](const char* key, auto&& reader) {
    if (body.Has(key)) reader(body.Written(key));
  };
  auto type = [&body](const char* key, auto&& reader) {
    if (body.Has(key)) reader(*body.Get(key));
  };
  type("PatternType", [&](const PdfValue& v) { pattern->patternType = IsOne(v) ? 1 : 2; });
  type("PaintType", [&](const PdfValue& v) { pattern->paintType = IsOne(v) ? 1 : 2; });
  type("TilingType", [&](const PdfValue& v) {
    const bool two = v.kind() == ValueKind::kInt && v.AsInt64() == 2;
    pattern->tilingType = IsOne(v) ? 1 : (two ? 2 : 3);
  });
  ReadNumbers(body.GetArray("BBox"), pattern->bbox, 4);
  if (body.Has("XStep")) pattern->xStep = NumberOf(body.Get("XStep"));
  if (body.Has("YStep")) pattern->yStep = NumberOf(body.Get("YStep"));
  ReadMatrix(body.GetArray("Matrix"), &pattern->matrix);
  // A Length or DecodeParms that cannot be read drops the pattern.
  Status stream = Status::kOk;
  read("Length", [&](const PdfValue& v) { stream = ReadLengthEntry(ctx, v); });
  if (!Ok(stream)) {
    *keep = false;
    return stream;
  }
  read("Resources", [&](const PdfValue& v) { stream = ReadResourcesValueOnce(ctx, v, self, 0); });
  if (!Ok(stream)) return stream;
  read("ExtGState", [&](const PdfValue& v) { ReadPatternExtGState(ctx, v, pattern); });
  read("Shading", [&](const PdfValue& v) { ReadPatternShading(ctx, v, self, pattern); });
  // An unknown filter leaves the chain as built.
  read("Filter", [&](const PdfValue& v) { (void)AddFilterValue(ctx, v, &filters.list); });
  read("DecodeParms", [&](const PdfValue& v) { stream = AddDecodeParmsValue(ctx, v, &filters.list); });
  if (!Ok(stream)) {
    *keep = false;
    return stream;
  }
  if (!body->IsStream() || body->StreamPlace().keywordEnd < 0) return Status::kOk;
  // Decoded no further than the page may still read: a cell that inflates
  // past it is kept cut, and running it names the page's cut.
  const int32_t most = ContentDecodeMost(ctx->doc.contentBudget);
  filters.list.mostOutput = most;
  const Status r = ReadStreamValueData(ctx, *body, pattern->content.get(), &filters.list, &self);
  pattern->contentCut = Ok(r) && pattern->content->length >= most;
  RewindByteBuffer(pattern->content.get(), 0);
  return r;
}

}  // namespace

TilingPatternTD::TilingPatternTD() { ZeroExtGState(&extGState); }

void InitPatternState(TilingPatternTD* pattern, const ObjRefTD* ref) {
  if (pattern == nullptr) return;
  pattern->objectNumber = ref != nullptr ? ref->objectNumber : 0;
  pattern->generation = ref != nullptr ? ref->generation : 0;
  pattern->patternId = pattern->objectNumber;
  pattern->flags = 0;
  pattern->shadingId = 0;
  pattern->matrix = MatrixTD{};
}

Status ReadTilingPattern(ContentContextTD* ctx, const ObjRefTD* ref) {
  if (ctx == nullptr || ref == nullptr) return Status::kHandle;
  TilingPatternListTD& list = ctx->resources.tilingPatterns;
  list.lastType = 0;
  if (ref->objectNumber <= 0) return Status::kOk;
  PatternReadScope reading(&list, ref->objectNumber);
  if (!reading.entered()) return Status::kOk;

  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> held = LoadObject(ctx, *ref, &reached);
  if (!Ok(reached)) return reached;
  const PdfValue& body = held != nullptr ? *held : NullValue();

  auto pattern = std::make_unique<TilingPatternTD>();
  InitPatternState(pattern.get(), ref);
  Status r = Status::kOk;
  if (body.IsRef()) {
    ObjRefTD target = body.AsRef();
    if (target.objectNumber > 0) {
      r = ReadTilingPattern(ctx, &target);
      if (!Ok(r)) return r;
      if (const TilingPatternTD* referenced = LastRecordOf(ctx, target.objectNumber)) {
        r = TakeReferencedPattern(*referenced, pattern.get());
      }
    }
  } else {
    bool keep = true;
    ReplayNamingScope naming(ctx, ref->objectNumber);
    r = ReadPatternBody(ctx, ResolvedValue(held, &body, *ref, ctx), pattern.get(), &keep);
    if (!keep) return r;
  }
  const int32_t type = pattern->patternType;
  const int32_t objectNumber = pattern->objectNumber;
  list.records.push_back(std::move(pattern));
  const size_t at = list.records.size() - 1;
  const auto [where, added] = list.byObject.try_emplace(objectNumber, at, at);
  if (!added) where->second.second = at;
  list.lastType = type;
  return r;
}

int32_t LastTilingPatternType(const TilingPatternListTD& list) { return list.lastType; }

const TilingPatternTD* FindTilingPattern(const TilingPatternListTD& list, int32_t patternId) {
  return FirstRecordOf(list, patternId);
}

ByteBufferTD* FindTilingPatternContent(TilingPatternListTD& list, int32_t patternId, bool* cut) {
  TilingPatternTD* record = FirstRecordOf(list, patternId);
  if (cut != nullptr) *cut = record != nullptr && record->contentCut;
  return record != nullptr ? record->content.get() : nullptr;
}

PatternHeadTD PatternHead(const TilingPatternTD& pattern) {
  PatternHeadTD head;
  head.patternType = pattern.patternType;
  head.flags = pattern.flags;
  head.paintType = pattern.paintType;
  head.tilingType = pattern.tilingType;
  std::copy(std::begin(pattern.bbox), std::end(pattern.bbox), std::begin(head.bbox));
  head.xStep = pattern.xStep;
  head.yStep = pattern.yStep;
  head.shadingId = pattern.shadingId;
  head.id = pattern.patternId;
  return head;
}

void ClearTilingPatterns(TilingPatternListTD& list) {
  list.records.clear();
  list.byObject.clear();
  list.reading.clear();
  list.lastType = 0;
}
