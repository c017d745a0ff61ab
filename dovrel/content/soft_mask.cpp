#include "content/soft_mask.h"

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "content/content_bounds.h"
#include "content/ext_gstate.h"
#include "content/page_resources.h"
#include "content/content_context.h"
#include "object/filter_reader.h"
#include "object/graphics_stream_reader.h"
#include "object/length_slot_guard.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

namespace {

// The group form's own entries and the group form list entry, taken off
// again however the read ends.
class OpenGroupForm {
 public:
  OpenGroupForm(SoftMaskListTD* list, int32_t form) : list_(list) {
    std::vector<int32_t>& open = list->openGroupForms;
    if (open.size() >= kMaxSoftMaskNesting) return;
    if (form > 0 && std::find(open.begin(), open.end(), form) != open.end()) return;
    open.push_back(form);
    entered_ = true;
  }
  ~OpenGroupForm() {
    if (entered_) list_->openGroupForms.pop_back();
  }
  OpenGroupForm(const OpenGroupForm&) = delete;
  OpenGroupForm& operator=(const OpenGroupForm&) = delete;
  bool entered() const { return entered_; }

 private:
  SoftMaskListTD* list_;
  bool entered_ = false;
};

void ReadNumbers(const ResolvedValue& v, float* out, size_t capacity) {
  if (!v->IsArray()) return;
  size_t n = 0;
  for (size_t i = 0; i < v->size() && n < capacity; ++i) {
    const ResolvedValue element = v.At(i);
    if (element->IsNumber()) out[n++] = element->AsFloat();
  }
}

bool EntryTrue(const ResolvedValue& dict, std::string_view key) { return dict.GetBool(key).value_or(false); }

void ReadGroupAttributes(SoftMaskTD* mask, const ResolvedValue& group) {
  GroupAttributesTD& a = mask->attributes;
  a.identity = group.object();
  if (!group->IsDict()) return;
  if (group.Has("S")) a.subtype = group.GetName("S").value_or(std::string());
  // As written: CS names a space by the reference itself.
  if (const PdfValue* cs = &group.Written("CS"); group.Has("CS")) {
    if (cs->IsName()) a.colorSpace = cs->Text();
    else if (cs->IsArray()) a.colorSpace.assign(1, '[');  // not = "[": GCC 12 sees a false overlap
    else if (cs->IsRef()) a.colorSpace = std::to_string(cs->AsRef().objectNumber);
    else a.colorSpace.clear();
  }
  if (EntryTrue(group, "I")) a.isolated = 1;
  if (EntryTrue(group, "K")) a.knockout = 1;
}

// G: the form's geometry, resources, group attributes and decoded content.
Status ReadGroupForm(ContentContextTD* ctx, SoftMaskTD* mask, const ResolvedValue& form) {
  mask->info.groupObject = form.object().objectNumber;
  SoftMaskListTD& list = ctx->resources.softMasks;
  OpenGroupForm open(&list, form.object().objectNumber);
  if (!open.entered()) return Status::kOk;  // a group leading back into itself describes nothing more

  LengthSlotGuard length(ctx);
  ScopedFilterList filters;
  // A repeated key counts with its last value.
  ReadNumbers(form.GetArray("BBox"), mask->group.bbox, 4);
  if (const ResolvedValue m = form.GetArray("Matrix"); m->IsArray()) {
    float values[6] = {mask->group.matrix.a, mask->group.matrix.b, mask->group.matrix.c,
                       mask->group.matrix.d, mask->group.matrix.e, mask->group.matrix.f};
    ReadNumbers(m, values, 6);
    mask->group.matrix = MatrixTD{values[0], values[1], values[2], values[3], values[4], values[5]};
  }
  // As written: Resources by reference are read once per object.
  if (form.Has("Resources")) {
    const Status r = ReadResourcesValueOnce(ctx, form.Written("Resources"), form.object(), 0);
    if (!Ok(r)) return r;
  }
  if (form.Has("ExtGState")) {
    const Status r = ReadExtGStateEntries(ctx, *form.Get("ExtGState"));
    if (!Ok(r)) return r;
  }
  if (form.Has("Group")) ReadGroupAttributes(mask, form.Get("Group"));
  if (!form->IsStream() || form->StreamPlace().keywordEnd < 0) return Status::kOk;

  const Status entries = ReadStreamDictEntries(ctx, *form, filters.get());
  if (!Ok(entries)) return entries;
  // Decoded one byte past what may still be kept: more would be dropped.
  const int64_t room = std::max<int64_t>(kMaxKeptGroupContent - list.keptContentBytes, 0);
  filters->mostOutput = static_cast<int32_t>(std::min<int64_t>(room + 1, INT32_MAX));
  OwnedByteBuffer content;
  const Status r = ReadStreamValueData(ctx, *form, content.get(), filters.get(), &form.object());
  if (!Ok(r)) return r;
  if (list.keptContentBytes + content->length <= kMaxKeptGroupContent) {
    list.keptContentBytes += content->length;
    RewindByteBuffer(content.get(), 0);
    mask->group.content = std::move(content);
  }
  return Status::kOk;
}

// BC's numbers; absent, or no array, it gives none.
void ReadBackdrop(SoftMaskTD* mask, const ResolvedValue& bc) {
  std::vector<float> components;
  if (bc->IsArray()) {
    for (size_t i = 0; i < bc->size(); ++i) {
      if (components.size() >= static_cast<size_t>(kMaxBackdropComponents)) break;
      const ResolvedValue element = bc.At(i);
      if (element->IsNumber()) components.push_back(element->AsFloat());
    }
  }
  SoftMaskInfoTD& info = mask->info;
  info.backdropCount = static_cast<int32_t>(components.size());
  if (components.size() > 4) {
    mask->backdrop = std::move(components);
    info.backdropMore = mask->backdrop.data();
    return;
  }
  std::copy(components.begin(), components.end(), info.backdrop4);
  if (components.size() == 3) std::copy(components.begin(), components.end(), info.backdrop3);
  if (components.size() == 1) std::fill(info.backdrop3, info.backdrop3 + 3, components[0]);
}

// The mask dictionary's keys (the last of a repeated one); a Type other
// than Mask leaves it unread. TR is taken as written.
Status ReadMaskDictionary(ContentContextTD* ctx, SoftMaskTD* mask, const ResolvedValue& dict) {
  if (dict.Has("Type") && !dict.Get("Type")->IsName("Mask")) return Status::kOk;
  const std::optional<std::string> subtype = dict.GetName("S");
  if (subtype == "Alpha") mask->info.subtype = SOFTMASK_ALPHA;
  else if (subtype == "Luminosity") mask->info.subtype = SOFTMASK_LUMINOSITY;
  ReadBackdrop(mask, dict.GetArray("BC"));
  if (const PdfValue* v = &dict.Written("TR"); dict.Has("TR")) {
    // A function by reference is named by it; one written here (or
    // Identity) by the object that holds it. The function is not read.
    const ObjRefTD tr = v->IsRef() ? v->AsRef() : dict.object();
    mask->info.transferObject = tr.objectNumber;
    mask->info.transferGeneration = tr.generation;
  }
  if (dict.Has("G")) return ReadGroupForm(ctx, mask, dict.Get("G"));
  return Status::kOk;
}

}  // namespace

Status ReadSoftMaskValue(ContentContextTD* ctx, const PdfValue& value, const ObjRefTD& containing, int32_t* id) {
  *id = -1;
  // A mask written in place lies in `containing`.
  const ResolvedValue mask = Resolve(ctx, value, ResolvedValue(nullptr, &value, containing, ctx));
  if (!mask->IsDict()) return Status::kOk;  // None, or nothing a mask is read from
  const ObjRefTD identity = mask.object();

  SoftMaskListTD& list = ctx->resources.softMasks;
  const std::pair<int32_t, int32_t> key{identity.objectNumber, identity.generation};
  const auto known = list.byIdentity.find(key);
  if (known != list.byIdentity.end()) {
    if (!known->second->unreadable) *id = identity.objectNumber;
    return Status::kOk;
  }

  SoftMaskTD* record = nullptr;
  list.records.push_back(std::make_unique<SoftMaskTD>());
  record = list.records.back().get();
  list.byIdentity.emplace(key, record);
  record->info = SoftMaskInfoTD{};
  record->info.subtype = SOFTMASK_NONE;
  record->info.transferObject = -1;
  record->info.transferGeneration = -1;
  record->identity = identity;

  Status r = Status::kOk;
  try {
    r = ReadMaskDictionary(ctx, record, mask);
  } catch (const std::bad_alloc&) {
    r = Status::kNoMemory;
  }
  if (!Ok(r)) {
    record->unreadable = true;
    return r;
  }
  *id = identity.objectNumber;
  return Status::kOk;
}

const SoftMaskTD* FindSoftMask(const SoftMaskListTD& list, int32_t id) {
  const auto& index = list.byIdentity;
  for (auto it = index.lower_bound({id, INT32_MIN}); it != index.end() && it->first.first == id; ++it) {
    if (!it->second->unreadable) return it->second;
  }
  return nullptr;
}
