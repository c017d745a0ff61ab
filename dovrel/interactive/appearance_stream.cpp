#include "interactive/appearance_stream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include <dovrel/pdf_result.h>

#include "content/resource_types.h"
#include "content/page_resources.h"
#include "document/doc_context.h"
#include "interactive/form_value_readers.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

APInfoTD::APInfoTD() : bbox{0.0f, 0.0f, 0.0f, 0.0f}, matrix{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
                       items(new (std::nothrow) std::vector<ContentItemTD>()) {}

APInfoTD::APInfoTD(const APInfoTD& other) : APInfoTD() { *this = other; }

APInfoTD& APInfoTD::operator=(const APInfoTD& other) {
  offState = other.offState;
  for (int i = 0; i < 4; ++i) bbox[i] = other.bbox[i];
  for (int i = 0; i < 6; ++i) matrix[i] = other.matrix[i];
  if (items != other.items && items != nullptr && other.items != nullptr) {
    try {
      *items = *other.items;
    } catch (const std::bad_alloc&) {
      items->clear();  // the exported members throw nothing: a copy that cannot be made is empty
    }
  }
  return *this;
}

APInfoTD::~APInfoTD() { delete items; }

namespace {

enum class AppearanceOf { kWidget, kAnnotation };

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

// A name value, a reference followed.
bool IsNameValue(DocContextTD* ctx, const PdfValue& value, const char* name) {
  const ResolvedValue resolved = Resolve(ctx, value);
  return resolved->IsName(name);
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

  ScopedFilterList filters;
  bool hasLength = false;
  bool decodable = true;
  bool form = true;
  // The last of a repeated key stands; the first failure ends the read.
  Status r = Status::kOk;
  const PdfValue* v = nullptr;
  auto entry = [&dict, &v](const char* key) { return (v = dict.FindLast(key)) != nullptr; };
  if (entry("Subtype")) form = IsNameValue(ctx, *v, "Form");
  if (entry("BBox")) r = ReadRectCallback(Resolve(ctx, *v), out->bbox);
  if (Ok(r) && entry("Matrix")) r = ReadMatrixCallback(Resolve(ctx, *v), out->matrix);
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

  OwnedByteBuffer data;
  r = ReadStreamValueData(ctx, dict, data.get(), filters.get(), &ref);
  if (!Ok(r)) return r;
  FormPathEntry running(ctx, ref.objectNumber);
  if (!running.pushed()) return Status::kNoMemory;
  // A failing interpretation costs only its own items.
  (void)InterpretAppearance(ctx, out, *data.get(), out->bbox);
  return Status::kOk;
}

// Reads one appearance into a local record and appends it to list with
// the offState given. A failing read is returned, its record dropped.
template <typename ReadFn>
Status AppendAppearance(std::vector<APInfoTD>* list, int32_t offState, ReadFn read) {
  APInfoTD local;
  if (local.items == nullptr) return Status::kNoMemory;
  Status r = read(&local);
  if (Ok(r)) {
    local.offState = offState;
    if (list == nullptr) {
      r = Status::kOk;  // no list to hold it
    } else {
      try {
        list->push_back(local);
        // The copy now owns the items' buffers, unless its array could not
        // be made (then it holds none and the local record still does).
        const std::vector<ContentItemTD>* copied = list->back().items;
        if (copied != nullptr && copied->size() == local.items->size()) return Status::kOk;
        list->pop_back();
        r = Status::kNoMemory;
      } catch (const std::bad_alloc&) {
        r = Status::kNoMemory;
      }
    }
  }
  FreeAppearanceItems(local.items);
  return r;
}

// The AP dictionary's N, R and D entries.
template <typename ReadFn>
Status ReadAppearanceDict(DocContextTD* ctx, const PdfValue& value, AppearanceListsTD lists, ReadFn read) {
  const ResolvedValue dict = Resolve(ctx, value);
  Status r = dict.reach();
  if (!Ok(r)) return r;
  const struct {
    const char* key;
    std::vector<APInfoTD>* list;
  } kinds[] = {{"N", lists.normal}, {"R", lists.rollover}, {"D", lists.down}};
  for (const auto& kind : kinds) {
    const PdfValue* entry = dict->Find(kind.key);
    if (entry == nullptr || kind.list == nullptr) continue;
    r = AppendAppearance(kind.list, 0, [&](APInfoTD* out) { return read(*entry, out); });
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}

}  // namespace

Status ReadAppearanceStream(DocContextTD* ctx, const PdfValue& value, WidgetTD* /*widget*/, APInfoTD* out) {
  return ReadAppearance(ctx, value, AppearanceOf::kWidget, out);
}

Status ReadAnnotAppearanceStream(DocContextTD* ctx, const PdfValue& value, APInfoTD* out) {
  return ReadAppearance(ctx, value, AppearanceOf::kAnnotation, out);
}

Status ReadWidgetAppearanceDict(DocContextTD* ctx, const PdfValue& value, WidgetTD* widget, AppearanceListsTD lists) {
  return ReadAppearanceDict(ctx, value, lists, [&](const PdfValue& entry, APInfoTD* out) {
    return ReadAppearanceStream(ctx, entry, widget, out);
  });
}

Status ReadAnnotAppearanceDict(DocContextTD* ctx, const PdfValue& value, AppearanceListsTD lists) {
  return ReadAppearanceDict(ctx, value, lists, [&](const PdfValue& entry, APInfoTD* out) {
    return ReadAnnotAppearanceStream(ctx, entry, out);
  });
}

Status ReadAppearanceStates(DocContextTD* ctx, const PdfValue& value, WidgetTD* widget, std::vector<APInfoTD>* list,
                            ByteBufferTD* stateNames) {
  const ResolvedValue states = Resolve(ctx, value);
  Status r = states.reach();
  if (!Ok(r)) return r;
  // One stream serves every state.
  if (states->IsStream()) {
    return AppendAppearance(list, 0, [&](APInfoTD* out) { return ReadAppearanceStream(ctx, value, widget, out); });
  }
  // The states are listed, and their names kept, in the order written.
  for (const auto& item : states->Entries()) {
    const std::string& name = item.key;
    if (name.size() + 1 > kMaxAppearanceStateName) return Status::kNotApplicable;
    const PdfValue& entry = item.value;
    const bool off = name == "Off";
    if (!off && stateNames != nullptr) {
      const std::string slashed = "/" + name;
      r = AppendByteBuffer(stateNames, slashed.data(), static_cast<int32_t>(slashed.size()));
      if (!Ok(r)) return r;
    }
    r = AppendAppearance(list, off ? 1 : 0,
                         [&](APInfoTD* out) { return ReadAppearanceStream(ctx, entry, widget, out); });
    if (!Ok(r)) return r;
  }
  return Status::kOk;
}
