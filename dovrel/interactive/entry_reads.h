#pragma once
// Reading a dictionary's entries by key: each reader runs on its entry when
// the dictionary has one (the last of a repeated key), in the order asked,
// until a reader fails. A reader's kNotApplicable either passes its entry
// over (annotations: the value is not kept, the annotation goes on) or
// fails like any other answer.

#include <cstdint>
#include <string_view>

#include "bytes/status.h"
#include "object/object_resolver.h"
#include "object/pdf_value.h"

class EntryReads {
 public:
  enum class NotApplicable : uint8_t { kPassesOver, kFails };
  explicit EntryReads(const ResolvedValue& dict, NotApplicable notApplicable = NotApplicable::kPassesOver)
      : dict_(dict), notApplicable_(notApplicable) {}

  // read(value as written) when the key is present and nothing failed yet.
  template <typename Fn>
  EntryReads& On(std::string_view key, Fn&& read) {
    if (!Ok(status_) || !dict_->IsDict()) return *this;
    if (!dict_.Has(key)) return *this;
    const Status r = read(dict_.Written(key));
    if (r != Status::kNotApplicable || notApplicable_ == NotApplicable::kFails) status_ = r;
    return *this;
  }
  // read(value with its references followed).
  template <typename Fn>
  EntryReads& OnFollowed(std::string_view key, Fn&& read) {
    return On(key, [&](const PdfValue& value) { return read(dict_.Follow(value)); });
  }

  // OnFollowed for an entry the dictionary may inherit: its own, else the
  // one of `above` (the nearest dictionary above that holds it; null for
  // none).
  template <typename Fn>
  EntryReads& OnInheritable(std::string_view key, const ResolvedValue& above, Fn&& read) {
    if (!Ok(status_) || !dict_->IsDict()) return *this;
    if (dict_.Has(key)) return OnFollowed(key, read);
    if (!above.Has(key)) return *this;
    const Status r = read(above.Get(key));
    if (r != Status::kNotApplicable || notApplicable_ == NotApplicable::kFails) status_ = r;
    return *this;
  }

  const ResolvedValue& dict() const { return dict_; }
  Status status() const { return status_; }

 private:
  const ResolvedValue& dict_;
  NotApplicable notApplicable_;
  Status status_ = Status::kOk;
};
