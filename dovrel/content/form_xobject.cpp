#include "content/form_xobject.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <dovrel/pdf_content.h>
#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "content/order_recording.h"
#include "content/state_operators.h"
#include "state/content_budget.h"
#include "content/content_interpreter.h"
#include "state/content_order.h"
#include "content/content_run.h"
#include "content/optional_content.h"
#include "text/page_run.h"
#include "state/graphics_state.h"
#include "content/page_resources.h"
#include "decode/filter_list.h"
#include "content/content_context.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "object/resolved_value.h"
#include "object/string_unescape.h"
#include "object/text_string_convert.h"
#include "object/tokenizer.h"

namespace {

// Text runs further than this outside the BBox are emptied.
constexpr float kBBoxMargin = 5.0f;

// What RunForm takes of the form's dictionary (the last of a repeated key
// counts; null when absent).
struct FormKeysTD {
  const PdfValue* resources = nullptr;
  ResolvedValue resourcesDict;  // followed: the Properties marked content names
  const PdfValue* pieceInfo = nullptr;
  const PdfValue* length = nullptr;
  const PdfValue* filter = nullptr;
  const PdfValue* decodeParms = nullptr;
  const PdfValue* matrix = nullptr;
  const PdfValue* bbox = nullptr;
  const PdfValue* stream = nullptr;  // the form's stream value (null: no stream)
};

size_t UnitLength(const char16_t* text) {
  size_t n = 0;
  while (n < static_cast<size_t>(kFormStringUnits) && text[n] != 0) ++n;
  return n;
}

bool EqualUtf16Strings(const char16_t* a, const char16_t* b) {
  const size_t n = UnitLength(a);
  return n == UnitLength(b) && std::equal(a, a + n, b);
}

// count bytes of UTF-16 into a field (cut to whole units and to the field).
void StoreUtf16Bytes(char16_t* field, const uint8_t* bytes, int32_t count) {
  std::memset(field, 0, sizeof(char16_t) * (kFormStringUnits + 1));
  const size_t units = std::min<size_t>(static_cast<size_t>(std::max(count, 0)) / 2, kFormStringUnits);
  std::memcpy(field, bytes, units * 2);
}

// A name (without its slash) as a text string in UTF-16.
void StoreName(ContentContextTD* ctx, char16_t* field, std::string name) {
  DecodeNameEscapes(name);
  if (name.size() > static_cast<size_t>(kFormStringUnits)) name.resize(kFormStringUnits);
  int32_t n = static_cast<int32_t>(name.size());
  if (!Ok(ConvertObjectTextString(&name, ctx, &n, "UTF-16"))) n = 0;
  n = std::clamp<int32_t>(n, 0, static_cast<int32_t>(name.size()));
  StoreUtf16Bytes(field, reinterpret_cast<const uint8_t*>(name.data()), n);
}

// A number; a name written as digits counts as its number.
bool NumberToken(const PdfValue& v, float* out) {
  if (v.IsNumber()) {
    *out = v.AsFloat();
    return true;
  }
  if (v.IsName() && IsNumberToken(v.Text())) {
    *out = ConvertDoubleToFloat(ConvertTextToDouble(v.Text().c_str()));
    return true;
  }
  return false;
}

// A value with its reference followed (the object layer's chain rule).
// kRead when the reference leads nowhere.
Status FollowOnce(ContentContextTD* ctx, const PdfValue& v, std::shared_ptr<const PdfValue>* held, const PdfValue** out) {
  *out = &v;
  if (!v.IsRef() || v.AsRef().objectNumber <= 0) return Status::kOk;
  const ResolvedValue target = ResolveReference(ctx, v.AsRef());
  if (target.unreached()) return target.reach();
  *held = target.holder();
  *out = &target.get();  // inside the held object, or the shared null
  return Status::kOk;
}

// ---- PieceInfo ----

// A text string value (a reference followed once) as UTF-16 into a field;
// a value that is no string gives none.
void StoreTextString(ContentContextTD* ctx, char16_t* field, const PdfValue& value) {
  std::shared_ptr<const PdfValue> held;
  const PdfValue* v = nullptr;
  const bool reached = Ok(FollowOnce(ctx, value, &held, &v));
  std::string text = reached && v->IsString() ? v->Text() : std::string();
  int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  UnescapeUtf16String(&text, &n);
  if (!Ok(ConvertObjectTextString(&text, ctx, &n, "UTF-16"))) n = 0;
  n = std::clamp<int32_t>(n, 0, std::min<int32_t>(static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)),
                                                   kTextStringConvertedLimit));
  StoreUtf16Bytes(field, reinterpret_cast<const uint8_t*>(text.data()), n);
}

// The first application of the PieceInfo dictionary: its name, and each
// entry of its Private data (the last one stays) into the read fields. 0,
// or the failure of reaching the PieceInfo object.
Status ReadPieceInfo(ContentContextTD* ctx, const PdfValue& value) {
  FormExclusionTD& ex = ctx->interp.formExclusion;
  std::shared_ptr<const PdfValue> heldInfo;
  const PdfValue* info = nullptr;
  const Status s = FollowOnce(ctx, value, &heldInfo, &info);
  if (!Ok(s)) return s;
  if (!info->IsDict() || info->size() == 0) return Status::kOk;
  // File order: the first entry names the application.
  const PdfValue::Entry application = *info->Entries().begin();
  StoreName(ctx, ex.readApplication, application.key);
  std::shared_ptr<const PdfValue> heldData;
  const PdfValue* data = nullptr;
  if (!Ok(FollowOnce(ctx, application.value, &heldData, &data))) return Status::kOk;  // counts as absent
  if (!data->IsDict()) return Status::kOk;
  // As written: followed once below, as the other PieceInfo values.
  const ResolvedValue dataDict(heldData, data, ObjRefTD{}, ctx);
  if (!dataDict.Has("Private")) return Status::kOk;
  const PdfValue* privateData = &dataDict.Written("Private");
  std::shared_ptr<const PdfValue> heldPrivate;
  const PdfValue* priv = nullptr;
  if (!Ok(FollowOnce(ctx, *privateData, &heldPrivate, &priv)) || !priv->IsDict()) return Status::kOk;
  // Of several entries the last one stands.
  if (priv->size() == 0) return Status::kOk;
  const size_t last = priv->size() - 1;
  StoreName(ctx, ex.readKey, priv->KeyAt(last));
  StoreTextString(ctx, ex.readValue, (*priv)[last]);
  return Status::kOk;
}

// *excluded when the caller's exclusion names this form; the read fields
// are cleared afterwards when it does not. 0, or the PieceInfo's failure.
Status IsFormExcluded(ContentContextTD* ctx, const PdfValue* pieceInfo, bool* excluded) {
  FormExclusionTD& ex = ctx->interp.formExclusion;
  *excluded = false;
  ex.readApplication[0] = ex.readKey[0] = ex.readValue[0] = 0;
  if (pieceInfo == nullptr || ex.application[0] == 0 || ex.privateKey[0] == 0) return Status::kOk;
  const Status r = ReadPieceInfo(ctx, *pieceInfo);
  if (!Ok(r)) return r;
  *excluded = EqualUtf16Strings(ex.readApplication, ex.application) && EqualUtf16Strings(ex.readKey, ex.privateKey) &&
              EqualUtf16Strings(ex.readValue, ex.privateValue);
  if (!*excluded) ex.readApplication[0] = ex.readKey[0] = ex.readValue[0] = 0;
  return Status::kOk;
}

// ---- Matrix ----

struct MatrixValuesTD {
  float values[6] = {};
  int32_t count = 0;
};

// The numbers of the array up to the first element that is none (a
// reference followed to its number).
void ReadMatrixArray(ContentContextTD* ctx, const PdfValue& v, MatrixValuesTD* m) {
  if (!v.IsArray()) return;
  for (const PdfValue& item : v.Items()) {
    std::shared_ptr<const PdfValue> held;
    const PdfValue* element = nullptr;
    float value = 0.0f;
    if (!Ok(FollowOnce(ctx, item, &held, &element)) || !NumberToken(*element, &value)) return;
    // A matrix has six numbers; more are read over.
    if (m->count < 6) m->values[m->count] = value;
    ++m->count;
  }
}

// The four numbers of a box; an element that is no number leaves its zero.
void ReadBoxArray(ContentContextTD* ctx, const PdfValue& v, float box[4]) {
  if (!v.IsArray()) return;
  for (size_t i = 0; i < 4; ++i) {
    std::shared_ptr<const PdfValue> held;
    const PdfValue* element = nullptr;
    float value = 0.0f;
    if (Ok(FollowOnce(ctx, v[i], &held, &element)) && NumberToken(*element, &value)) box[i] = value;
  }
}

// ---- the run of one form ----

// Puts back what a form changes in the context, in reverse order of change.
class FormScope {
 public:
  FormScope(ContentContextTD* ctx, int32_t objectNumber) : ctx_(ctx) {
    savedPage_ = ctx->doc.currentPage;
    savedLength_ = ctx->reading.streamLength;
    ctx->interp.formPath.push_back(objectNumber);
    savedResources_ = ctx->interp.resources;
  }
  ~FormScope() {
    if (stackParked_) EndNestedGraphicsStack(ctx_->interp.graphicsStack, &parkedStack_, &ctx_->interp.spareStateLists);
    if (depthRaised_) ctx_->interp.nestingDepth -= 2;
    // The form's XObjects go back for its next draw, unless its content
    // added to them (a pattern's Resources): the next draw walks again.
    if (kept_ != nullptr) {
      kept_->ready = ctx_->resources.xobjectMap.size() == keptSize_;
      kept_->map = kept_->ready ? std::move(ctx_->resources.xobjectMap) : XObjectMapTD();
    }
    if (mapSwapped_) ctx_->resources.xobjectMap = std::move(parkedMap_);
    ctx_->doc.currentPage = savedPage_;
    ctx_->reading.streamLength = savedLength_;
    ctx_->interp.formPath.pop_back();
    ctx_->interp.resources = savedResources_;
  }
  FormScope(const FormScope&) = delete;
  FormScope& operator=(const FormScope&) = delete;

  void SwapXObjectMap() {
    parkedMap_ = std::move(ctx_->resources.xobjectMap);
    ctx_->resources.xobjectMap = XObjectMapTD();
    mapSwapped_ = true;
  }
  // Hands the form's XObjects, as they stand now, back to kept on leaving.
  void KeepXObjectMap(FormXObjectsTD* kept) {
    kept_ = kept;
    keptSize_ = ctx_->resources.xobjectMap.size();
  }
  void RaiseDepth() {
    ctx_->interp.nestingDepth += 2;
    depthRaised_ = true;
  }
  Status ParkStack() {
    const Status r = BeginNestedGraphicsStack(ctx_->interp.graphicsStack, &parkedStack_, &ctx_->interp.spareStateLists);
    stackParked_ = Ok(r);
    return r;
  }
  void UnparkStack() {
    if (!stackParked_) return;
    EndNestedGraphicsStack(ctx_->interp.graphicsStack, &parkedStack_, &ctx_->interp.spareStateLists);
    stackParked_ = false;
  }
  void LowerDepth() {
    if (!depthRaised_) return;
    ctx_->interp.nestingDepth -= 2;
    depthRaised_ = false;
  }

 private:
  ContentContextTD* ctx_;
  int32_t savedPage_ = 0;
  int32_t savedLength_ = 0;
  bool mapSwapped_ = false;
  XObjectMapTD parkedMap_;
  FormXObjectsTD* kept_ = nullptr;
  size_t keptSize_ = 0;
  bool depthRaised_ = false;
  bool stackParked_ = false;
  GraphicsStateStackTD parkedStack_;
  ResolvedValue savedResources_;
};

class OwnedFormData {
 public:
  OwnedFormData() = default;
  ~OwnedFormData() { ReleaseFilterList(&filters); }
  OwnedFormData(const OwnedFormData&) = delete;
  OwnedFormData& operator=(const OwnedFormData&) = delete;
  OwnedByteBuffer data;
  FilterListTD filters;
};

bool IsOutside(const float box[4], const MatrixTD& t, float x, float y) {
  const float x1 = box[0] - kBBoxMargin, y1 = box[1] - kBBoxMargin;
  const float x2 = box[2] + kBBoxMargin, y2 = box[3] + kBBoxMargin;
  auto apply = [&t](float px, float py, float* ox, float* oy) {
    *ox = t.a * px + t.c * py + t.e;
    *oy = t.b * px + t.d * py + t.f;
  };
  float p1x, p1y, p2x, p2y, p3x, p3y, p4x, p4y;
  apply(x1, y1, &p1x, &p1y);
  apply(x2, y2, &p2x, &p2y);
  apply(x1, y2, &p3x, &p3y);
  apply(x2, y1, &p4x, &p4y);
  if (p1x != p3x && p1y != p3y && p1x != p4x) {
    // A rotated or skewed box: outside when beyond either pair of edges.
    const float s1 = (p1y - p3y) / (p1x - p3x);
    const float s2 = (p1y - p4y) / (p1x - p4x);
    const auto beyond = [&](float s) {
      return ((y - p1y) - s * (x - p1x)) * ((y - p2y) - s * (x - p2x)) > 0.0f;
    };
    return beyond(s1) || beyond(s2);
  }
  const float minX = std::min(p1x, p2x), maxX = std::max(p1x, p2x);
  const float minY = std::min(p1y, p2y), maxY = std::max(p1y, p2y);
  return x > maxX || x < minX || y > maxY || y < minY;
}

// The form with its keys taken from its dictionary.
Status RunForm(ContentContextTD* ctx, const ObjRefTD& form, const FormKeysTD& keys) {
  FormScope scope(ctx, form.objectNumber);
  const int64_t scopeNumber = static_cast<int64_t>(ctx->doc.pageCount) + form.objectNumber;
  ctx->doc.currentPage = static_cast<int32_t>(std::min<int64_t>(scopeNumber, INT32_MAX));

  if (keys.resources != nullptr) {
    // The form's own Resources are in force while it runs; one without
    // keeps those of the content that draws it.
    ctx->interp.resources = keys.resourcesDict;
    scope.SwapXObjectMap();
    // Drawn before on the page: what the walk made besides the XObjects is
    // the document's and stands. Names read in a pattern's replay carry its
    // depth, and a walk inside another walk may be cut short: those forms
    // walk each time.
    FormXObjectsTD* kept = nullptr;
    if (ctx->interp.replayMarker != kPatternReplayMarker && ctx->resources.walk.empty()) {
      try {
        kept = &ctx->resources.formXObjects[{form.objectNumber, form.generation}];
      } catch (const std::bad_alloc&) {
        kept = nullptr;  // walked every time
      }
    }
    if (kept != nullptr && kept->ready) {
      ctx->resources.xobjectMap = std::move(kept->map);
      kept->ready = false;
    } else {
      Status r = ReadResourcesValueOnce(ctx, *keys.resources, form, 1);
      if (!Ok(r)) return r;
      r = ReadResourcesObjectValue(ctx, *keys.resources, form, form);
      if (!Ok(r)) return r;
    }
    if (kept != nullptr) scope.KeepXObjectMap(kept);
  }

  MatrixValuesTD matrix;
  if (keys.matrix != nullptr) {
    std::shared_ptr<const PdfValue> held;
    const PdfValue* v = nullptr;
    const Status s = FollowOnce(ctx, *keys.matrix, &held, &v);
    if (!Ok(s)) return s;
    ReadMatrixArray(ctx, *v, &matrix);
  }
  float bbox[4] = {};
  if (keys.bbox != nullptr) {
    std::shared_ptr<const PdfValue> held;
    const PdfValue* v = nullptr;
    if (Ok(FollowOnce(ctx, *keys.bbox, &held, &v))) ReadBoxArray(ctx, *v, bbox);
  }

  // Length, Filter and DecodeParms in that order, each as it was last written.
  OwnedFormData owned;
  if (keys.length != nullptr) {
    const Status s = ReadLengthEntry(ctx, *keys.length);
    if (!Ok(s)) return s;
  }
  if (keys.filter != nullptr) (void)AddFilterValue(ctx, *keys.filter, &owned.filters);  // the chain stays as built
  if (keys.decodeParms != nullptr) {
    const Status s = AddDecodeParmsValue(ctx, *keys.decodeParms, &owned.filters);
    if (!Ok(s)) return s;
  }
  // A dictionary without data is no form to run (the data of whatever
  // stream follows in the file are not its own).
  if (keys.stream == nullptr || keys.stream->StreamPlace().keywordEnd < 0) return Status::kSyntax;
  // A form drawn again reads its kept decoded content in place: held here,
  // it outlives the cache entry should nested forms push it out. One decoded
  // anew stops one byte past what the page may still read.
  std::shared_ptr<const std::vector<uint8_t>> kept;
  owned.filters.mostOutput = ContentDecodeMost(ctx->doc.contentBudget);
  Status r = ReadStreamValueData(ctx, *keys.stream, owned.data.get(), &owned.filters, &form, &ctx->file.formContents,
                                 &kept);
  if (!Ok(r)) return r;
  ByteBufferTD keptView{};
  ByteBufferTD* content = owned.data.get();
  if (kept != nullptr && !kept->empty()) {
    // The interpreter only reads a form's buffer (refills are the page's own).
    keptView.length = static_cast<int32_t>(kept->size() - 1);
    keptView.capacity = static_cast<int32_t>(kept->size());
    keptView.data = const_cast<uint8_t*>(kept->data());
    content = &keptView;
  } else {
    RewindByteBuffer(owned.data.get(), 0);
  }

  // The form's matrix goes onto the caller's stack, inside a q ... Q pair
  // that brackets the whole form.
  ContentRunTD caller(ctx);
  bool matrixSaved = false;
  if (matrix.count > 0) {
    r = HandleSaveStateOperator(caller);
    if (!Ok(r)) return r;
    matrixSaved = true;
    r = HandleConcatMatrixValues(caller, &caller.State().ctm, matrix.values, std::min(matrix.count, 6));
  }

  const size_t runsBefore = ctx->page.textRuns.size();
  const MatrixTD placement = CurrentGraphicsState(ctx)->ctm;
  if (Ok(r)) {
    scope.RaiseDepth();
    r = RecordContentOrder(caller, ORDER_FORM_BEGIN);
    ctx->page.sequenceCounter += 1;
    if (Ok(r)) r = scope.ParkStack();
    if (Ok(r)) r = InterpretContentStream(ctx, content);
    // Unbalanced q and Q of the form stay on its own stack.
    scope.UnparkStack();
    const Status end = RecordContentOrder(caller, ORDER_FORM_END);
    ctx->page.sequenceCounter += 1;
    scope.LowerDepth();
    if (Ok(r)) r = end;
    // A form without BBox keeps all its text.
    if (!caller.recording && keys.bbox != nullptr) {
      std::vector<PageRunTD*>& runs = ctx->page.textRuns;
      for (size_t i = runsBefore; i < runs.size(); ++i) {
        PageRunTD* run = runs[i];
        if (run != nullptr && IsOutside(bbox, placement, run->item.originX, run->item.originY)) EmptyPageRun(run);
      }
    }
  }
  if (matrixSaved) {
    const Status q = HandleRestoreStateOperator(caller);
    if (Ok(r)) r = q;
  }
  // A halftone's wrong Type spoils nothing of the form.
  return r == Status::kDictType ? Status::kOk : r;
}

// The entry Do names: the one of the current scope, else the one registered last.
bool FindFormReference(const ContentContextTD* ctx, const std::string& name, ObjRefTD* ref) {
  const auto range = ctx->resources.xobjectMap.equal_range(name);
  if (range.first == range.second) return false;
  const XObjectEntryTD* chosen = nullptr;
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.page == ctx->doc.currentPage && chosen == nullptr) chosen = &it->second;
  }
  if (chosen == nullptr) chosen = &std::prev(range.second)->second;
  *ref = chosen->ref;
  return ref->objectNumber > 0;
}

}  // namespace

void CopyFormString(char16_t* field, const char16_t* text) {
  std::memset(field, 0, sizeof(char16_t) * (kFormStringUnits + 1));
  if (text == nullptr) return;
  for (int32_t i = 0; i < kFormStringUnits && text[i] != 0; ++i) field[i] = text[i];
}

std::optional<Status> InterpretFormXObject(ContentContextTD* ctx, const std::string& name, const ObjRefTD* ref) {
  ObjRefTD form{};
  if (ref != nullptr && ref->objectNumber > 0 && name.empty()) {
    form = *ref;
  } else if (!FindFormReference(ctx, name, &form)) {
    return std::nullopt;
  }
  // A form that paints itself (directly or through others) is not run again.
  const std::vector<int32_t>& path = ctx->interp.formPath;
  if (std::find(path.begin(), path.end(), form.objectNumber) != path.end()) return Status::kOk;
  if (static_cast<int32_t>(path.size()) >= kMaxFormNesting) return Status::kOk;

  Status reached = Status::kOk;
  const std::shared_ptr<const PdfValue> held = LoadObject(ctx, form, &reached);
  if (!Ok(reached)) return reached;
  const PdfValue& dict = held != nullptr ? *held : NullValue();
  const ResolvedValue within(held, &dict, form, ctx);
  if (!within.Get("Subtype")->IsName("Form")) return std::nullopt;
  if (within.Has("Type") && !within.Get("Type")->IsName("XObject")) return Status::kSyntax;
  // A form drawn in optional content that the document hides by default is
  // not drawn, as such an image is not. As written: the group or membership
  // is named by its object.
  if (!name.empty() && within.Has("OC") && !OptionalContentShown(ctx, within.Written("OC"))) return Status::kOk;

  // As written: resources are read once per object, the stream entries'
  // reader follows references itself, and PieceInfo, Matrix and BBox are
  // followed where they are read (a link that leads nowhere has its own
  // answer there).
  auto written = [&within](const char* key) { return within.Has(key) ? &within.Written(key) : nullptr; };
  FormKeysTD keys;
  keys.resources = written("Resources");
  keys.resourcesDict = within.GetDict("Resources");
  keys.pieceInfo = written("PieceInfo");
  keys.length = written("Length");
  keys.filter = written("Filter");
  keys.decodeParms = written("DecodeParms");
  keys.matrix = written("Matrix");
  keys.bbox = written("BBox");
  if (dict.IsStream()) keys.stream = &dict;
  bool excluded = false;
  Status r = IsFormExcluded(ctx, keys.pieceInfo, &excluded);
  // Past the page's budget a form is not run (nor decoded) any more.
  if (Ok(r) && !excluded && ChargeContentForm(ctx->doc.contentBudget)) r = RunForm(ctx, form, keys);
  return r;
}
