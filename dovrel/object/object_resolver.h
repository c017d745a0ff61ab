#pragma once
// Indirect objects as values: each is parsed once per document (members of
// object streams too) and kept in the document's object cache. A reference
// is followed to the object it names, and on through objects whose body is
// itself a reference; a chain that loops, runs too long or reaches a missing
// object resolves to null. Reading an object leaves the reader's stream,
// position and current object as they were, so a token reader may resolve
// in the middle of its walk.

#include <cstdint>
#include <memory>

#include <dovrel/pdf_basic_types.h>

#include "object/pdf_value.h"
#include "object/status.h"

struct FileContextTD;

// Longest chain of objects whose bodies are references.
constexpr int32_t kMaxReferenceChain = 32;

// A value with its references followed. Holds the object it lies in, so
// the value stays valid while the result lives (the cache may drop it).
class ResolvedValue {
 public:
  ResolvedValue() = default;
  ResolvedValue(std::shared_ptr<const PdfValue> holder, const PdfValue* value, const ObjRefTD& object)
      : holder_(std::move(holder)), value_(value), object_(object) {}

  const PdfValue& operator*() const { return *value_; }
  const PdfValue* operator->() const { return value_; }
  const PdfValue& get() const { return *value_; }
  // The indirect object the value is (or lies in); {0, 0} for a direct value.
  const ObjRefTD& object() const { return object_; }
  const std::shared_ptr<const PdfValue>& holder() const { return holder_; }

 private:
  std::shared_ptr<const PdfValue> holder_;
  const PdfValue* value_ = &NullValue();
  ObjRefTD object_{};
};

// The parsed body of object ref (not followed further); null when the
// object cannot be reached (*reached, when given, then says why: kRead for
// an object the cross-reference does not lead to) or its body is empty.
// Objects that cannot be reached are not kept: a later rebuild may find them.
[[nodiscard]] std::shared_ptr<const PdfValue> LoadObject(FileContextTD* ctx, const ObjRefTD& ref,
                                                         Status* reached = nullptr);

// The object ref names, chains followed.
[[nodiscard]] ResolvedValue ResolveReference(FileContextTD* ctx, const ObjRefTD& ref);

// value itself when direct, else what its reference resolves to. `within`
// is the object that holds value (kept by the result).
[[nodiscard]] ResolvedValue Resolve(FileContextTD* ctx, const PdfValue& value,
                                    const ResolvedValue& within = ResolvedValue());

// The entry `key` of a dictionary (first of a repeated key), resolved.
[[nodiscard]] ResolvedValue ResolveEntry(FileContextTD* ctx, const ResolvedValue& dict, const char* key);
