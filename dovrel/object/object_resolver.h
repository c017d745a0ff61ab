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
#include <optional>
#include <string>
#include <string_view>

#include <dovrel/pdf_basic_types.h>

#include "object/object_bounds.h"
#include "object/pdf_value.h"
#include "bytes/status.h"

struct FileContextTD;

// A value with its references followed. Holds the object it lies in, so
// the value stays valid while the result lives (the cache may drop it), and
// the document it came from, so that it can follow its own references: the
// lookups below resolve what they find by the one chain rule of
// ResolveReference.
class ResolvedValue {
 public:
  ResolvedValue() = default;
  ResolvedValue(std::shared_ptr<const PdfValue> holder, const PdfValue* value, const ObjRefTD& object,
                FileContextTD* ctx = nullptr)
      : holder_(std::move(holder)), value_(value), object_(object), ctx_(ctx) {}

  const PdfValue& operator*() const { return *value_; }
  const PdfValue* operator->() const { return value_; }
  const PdfValue& get() const { return *value_; }
  // The indirect object the value is (or lies in); {0, 0} for a direct value.
  const ObjRefTD& object() const { return object_; }
  const std::shared_ptr<const PdfValue>& holder() const { return holder_; }
  FileContextTD* context() const { return ctx_; }
  // The object a reference led to when the value was reached through one
  // (the object that holds a stream's data); {0, 0} for a value written in
  // place.
  const ObjRefTD& reference() const { return reference_; }
  // Why a reference led nowhere: kOk, or what entering the object gave (the
  // value is then null). A chain that loops or runs too long, and an empty
  // body, are null without a reason.
  Status reach() const { return reach_; }
  bool unreached() const { return !Ok(reach_); }

  // A value that lies inside this one (an entry, an element), references
  // followed.
  [[nodiscard]] ResolvedValue Follow(const PdfValue& inner) const;
  // Entry `key` of a dictionary or stream, resolved; null when absent or
  // when this is no dictionary. Of a key written more than once (invalid,
  // but files have it) every lookup takes the last.
  [[nodiscard]] ResolvedValue Get(std::string_view key) const;
  // Element `index` of an array, resolved; null beyond the end.
  [[nodiscard]] ResolvedValue At(size_t index) const;
  // Typed lookups: the resolved entry when it is of the kind, else null. A
  // null result keeps reach(), so a reader can tell an entry whose
  // reference led nowhere from one that is absent or of another kind.
  [[nodiscard]] ResolvedValue GetDict(std::string_view key) const;  // a dictionary or a stream
  [[nodiscard]] ResolvedValue GetArray(std::string_view key) const;
  [[nodiscard]] ResolvedValue GetStream(std::string_view key) const;
  [[nodiscard]] std::optional<double> GetNumber(std::string_view key) const;
  [[nodiscard]] std::optional<std::string> GetName(std::string_view key) const;
  [[nodiscard]] std::optional<bool> GetBool(std::string_view key) const;
  // Entry `key` as written, its reference not followed (the last of a
  // repeated key); null when absent. For the entries whose reference names
  // an object rather than leads to a value (a colour space or a mask keyed
  // by its object).
  [[nodiscard]] const PdfValue& Written(std::string_view key) const;
  // Whether the dictionary holds `key` at all, whatever its value.
  [[nodiscard]] bool Has(std::string_view key) const { return value_->IsDict() && value_->Has(key); }

 private:
  friend ResolvedValue ResolveReference(FileContextTD* ctx, const ObjRefTD& ref);
  // value when wanted, else null keeping value's reach().
  static ResolvedValue OfKind(ResolvedValue value, bool wanted);

  std::shared_ptr<const PdfValue> holder_;
  const PdfValue* value_ = &NullValue();
  ObjRefTD object_{};
  FileContextTD* ctx_ = nullptr;
  ObjRefTD reference_{};
  Status reach_ = Status::kOk;
};

// The parsed body of object ref (not followed further); null when the
// object cannot be reached (*reached, when given, then says why: kRead for
// an object the cross-reference does not lead to, kTooManyValues for one
// past the parse's element bound) or its body is empty.
// Objects that cannot be reached are not kept: a later rebuild may find them.
[[nodiscard]] std::shared_ptr<const PdfValue> LoadObject(FileContextTD* ctx, const ObjRefTD& ref,
                                                         Status* reached = nullptr);

// The object ref names, chains followed: through objects whose body is
// itself a reference, at most kMaxReferenceChain links, a link met twice
// ending the chain. A reference to object 0 or below is null, as a freed
// object is. The one rule every reader follows references by.
[[nodiscard]] ResolvedValue ResolveReference(FileContextTD* ctx, const ObjRefTD& ref);

// value itself when direct, else what its reference resolves to. `within`
// is the object that holds value (kept by the result).
[[nodiscard]] ResolvedValue Resolve(FileContextTD* ctx, const PdfValue& value,
                                    const ResolvedValue& within = ResolvedValue());
