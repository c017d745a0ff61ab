#include "object/object_resolver.h"

#include <dovrel/pdf_result.h>

#include <algorithm>
#include <utility>

#include "object/file_context.h"
#include "object/object_decryption.h"
#include "object/object_locator.h"
#include "object/object_visit.h"
#include "object/value_parser.h"

std::shared_ptr<const PdfValue> LoadObject(FileContextTD* ctx, const ObjRefTD& ref, Status* reached) {
  if (reached != nullptr) *reached = Status::kOk;
  if (ctx == nullptr || ref.objectNumber <= 0 || ref.generation < 0) {
    if (reached != nullptr) *reached = Status::kRead;
    return nullptr;
  }
  if (IsFreedObject(ctx, ref.objectNumber)) return nullptr;  // deleted: null, and no error
  CObjectCache& cache = ctx->file.objectCache;
  cache.Validate(DecryptionStamp(ctx));
  if (cache.IsRefused(ref)) {
    if (reached != nullptr) *reached = Status::kTooManyValues;
    return nullptr;
  }
  if (auto kept = cache.Find(ref)) return kept->IsNull() ? nullptr : kept;

  auto value = std::make_shared<PdfValue>();
  ObjectVisit visit(ctx);
  const Status entered = visit.Enter(ref);
  if (!Ok(entered)) {
    if (reached != nullptr) *reached = entered;
    return nullptr;
  }
  // What the parse cannot read stays null: an object is read once either way.
  ParseNotesTD notes;
  (void)ParseObjectBody(ctx, ref, value.get(), &notes);
  visit.Leave();
  if (notes.elementsCut) {
    // Past the parse's element bound the values after it are gone (a
    // dictionary's later keys with them): the object is refused whole, with
    // its reason, rather than read as if it ended there.
    cache.Refuse(ref);
    if (reached != nullptr) *reached = Status::kTooManyValues;
    return nullptr;
  }
  const size_t bytes = value->ByteSize();
  // A value past the cache's small bound is kept apart for the pages that
  // share it; the memory it holds is work the document pays once (again
  // only if it was evicted), against the same bound as decoded bytes.
  if (bytes > cache.maxBytes() && ctx->services.chargeDecodedBytes != nullptr) {
    (void)ctx->services.chargeDecodedBytes(ctx, static_cast<int64_t>(bytes));
  }
  cache.Store(ref, value, bytes);
  if (value->IsNull()) return nullptr;
  return value;
}

ResolvedValue ResolveReference(FileContextTD* ctx, const ObjRefTD& ref) {
  ObjRefTD seen[kMaxReferenceChain];
  int32_t count = 0;
  ObjRefTD next = ref;
  while (count < kMaxReferenceChain) {
    const bool loops = std::any_of(seen, seen + count, [&](const ObjRefTD& r) {
      return r.objectNumber == next.objectNumber && r.generation == next.generation;
    });
    // Object 0 heads the free list: a reference to it (or below) is null.
    if (loops || next.objectNumber <= 0) break;
    seen[count++] = next;
    Status reached = Status::kOk;
    std::shared_ptr<const PdfValue> object = LoadObject(ctx, next, &reached);
    if (!Ok(reached)) {
      ResolvedValue none(nullptr, &NullValue(), ObjRefTD{}, ctx);
      none.reach_ = reached;
      return none;
    }
    if (object == nullptr) break;
    if (!object->IsRef()) {
      const PdfValue* value = object.get();
      ResolvedValue found(std::move(object), value, next, ctx);
      found.reference_ = next;
      return found;
    }
    next = object->AsRef();
  }
  return ResolvedValue(nullptr, &NullValue(), ObjRefTD{}, ctx);
}

ResolvedValue Resolve(FileContextTD* ctx, const PdfValue& value, const ResolvedValue& within) {
  if (value.IsRef()) return ResolveReference(ctx, value.AsRef());
  return ResolvedValue(within.holder(), &value, within.object(), ctx);
}

ResolvedValue ResolvedValue::Follow(const PdfValue& inner) const {
  if (inner.IsRef() && ctx_ == nullptr) {
    ResolvedValue none;
    none.reach_ = Status::kRead;
    return none;
  }
  return Resolve(ctx_, inner, *this);
}

ResolvedValue ResolvedValue::Get(std::string_view key) const {
  const PdfValue* entry = nullptr;
  if (value_->IsDict()) entry = value_->FindLast(key);
  if (entry == nullptr) return ResolvedValue(nullptr, &NullValue(), ObjRefTD{}, ctx_);
  return Follow(*entry);
}

const PdfValue& ResolvedValue::Written(std::string_view key) const {
  const PdfValue* entry = value_->IsDict() ? value_->FindLast(key) : nullptr;
  return entry != nullptr ? *entry : NullValue();
}

ResolvedValue ResolvedValue::At(size_t index) const {
  if (!value_->IsArray() || index >= value_->size()) return ResolvedValue(nullptr, &NullValue(), ObjRefTD{}, ctx_);
  return Follow((*value_)[index]);
}

ResolvedValue ResolvedValue::OfKind(ResolvedValue value, bool wanted) {
  if (wanted) return value;
  ResolvedValue none(nullptr, &NullValue(), ObjRefTD{}, value.context());
  none.reach_ = value.reach_;
  return none;
}

ResolvedValue ResolvedValue::GetDict(std::string_view key) const {
  ResolvedValue v = Get(key);
  const bool wanted = v->IsDict();
  return OfKind(std::move(v), wanted);
}

ResolvedValue ResolvedValue::GetArray(std::string_view key) const {
  ResolvedValue v = Get(key);
  const bool wanted = v->IsArray();
  return OfKind(std::move(v), wanted);
}

ResolvedValue ResolvedValue::GetStream(std::string_view key) const {
  ResolvedValue v = Get(key);
  const bool wanted = v->IsStream();
  return OfKind(std::move(v), wanted);
}

std::optional<double> ResolvedValue::GetNumber(std::string_view key) const {
  const ResolvedValue v = Get(key);
  if (!v->IsNumber()) return std::nullopt;
  return v->AsReal();
}

std::optional<std::string> ResolvedValue::GetName(std::string_view key) const {
  const ResolvedValue v = Get(key);
  if (!v->IsName()) return std::nullopt;
  return v->Text();
}

std::optional<bool> ResolvedValue::GetBool(std::string_view key) const {
  const ResolvedValue v = Get(key);
  if (v->kind() != ValueKind::kBool) return std::nullopt;
  return v->AsBool();
}
