/*
 * Builds, reads and measures a tree of tagged values. Factories set the kind and the fields it
 * uses; arrays and dictionaries also get a Container, where a dictionary's keys run parallel to
 * its values and an array's keys stay empty. Readers answer a wrong kind or a missing item with
 * zero, an empty object, a null pointer or the shared null value. MakeStream turns a finished
 * dictionary into a stream in place.
 */
#include "object/pdf_value.h"

#include <cmath>
#include <limits>
#include <utility>

#include "object/tokenizer.h"

// The container has a single owner, so a copy clones the whole tree below it.
PdfValue::PdfValue(const PdfValue& other)
    : kind_(other.kind_),
      hex_(other.hex_),
      int_(other.int_),
      real_(other.real_),
      ref_(other.ref_),
      text_(other.text_),
      items_(other.items_ ? std::make_unique<Container>(*other.items_) : nullptr) {}

PdfValue& PdfValue::operator=(const PdfValue& other) {
  if (this != &other) {
    // Copying before replacing matters when other lies inside this value's own items, as in v =
    // v[0].
    PdfValue copy(other);
    *this = std::move(copy);
  }
  return *this;
}

PdfValue PdfValue::Bool(bool value) {
  PdfValue v;
  v.kind_ = ValueKind::kBool;
  v.int_ = value ? 1 : 0;
  return v;
}

PdfValue PdfValue::Int(int64_t value) {
  PdfValue v;
  v.kind_ = ValueKind::kInt;
  v.int_ = value;
  // Kept beside the integer so that AsReal needs no case for kInt; beyond 2^53 it may be rounded.
  v.real_ = static_cast<double>(value);
  return v;
}

PdfValue PdfValue::Real(double value) {
  PdfValue v;
  v.kind_ = ValueKind::kReal;
  v.real_ = value;
  return v;
}

PdfValue PdfValue::String(std::string bytes, bool hex) {
  PdfValue v;
  v.kind_ = ValueKind::kString;
  v.hex_ = hex;
  v.text_ = std::move(bytes);
  return v;
}

PdfValue PdfValue::Name(std::string name) {
  PdfValue v;
  v.kind_ = ValueKind::kName;
  v.text_ = std::move(name);
  return v;
}

PdfValue PdfValue::Ref(const ObjRefTD& ref) {
  PdfValue v;
  v.kind_ = ValueKind::kRef;
  v.ref_ = ref;
  return v;
}

PdfValue PdfValue::Array() {
  PdfValue v;
  v.kind_ = ValueKind::kArray;
  v.items_ = std::make_unique<Container>();
  return v;
}

PdfValue PdfValue::Dict() {
  PdfValue v;
  v.kind_ = ValueKind::kDict;
  v.items_ = std::make_unique<Container>();
  return v;
}

int64_t PdfValue::AsInt64() const {
  if (kind_ == ValueKind::kInt) return int_;
  if (kind_ != ValueKind::kReal || std::isnan(real_)) return 0;
  // Just below 2^63, because casting a double outside the int64_t range is undefined. Values
  // within the limit are cut toward zero: -2.7 gives -2.
  constexpr double kLimit = 9.2e18;
  if (real_ >= kLimit) return std::numeric_limits<int64_t>::max();
  if (real_ <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(real_);
}

// Clamps instead of wrapping: 3000000000 gives 2147483647.
int32_t PdfValue::AsInt32() const {
  const int64_t v = AsInt64();
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

double PdfValue::AsReal() const { return IsNumber() ? real_ : 0.0; }

float PdfValue::AsFloat() const { return ConvertDoubleToFloat(AsReal()); }

const PdfValue& PdfValue::operator[](size_t index) const {
  if (!items_ || index >= items_->values.size()) return NullValue();
  return items_->values[index];
}

const std::vector<PdfValue>& PdfValue::Items() const {
  static const std::vector<PdfValue> kEmpty;
  return items_ ? items_->values : kEmpty;
}

PdfValue::EntryRange PdfValue::Entries() const {
  const size_t count = IsDict() && items_ ? items_->keys.size() : 0;
  return EntryRange{EntryIterator(items_.get(), 0), EntryIterator(items_.get(), count)};
}

const std::string& PdfValue::KeyAt(size_t index) const {
  static const std::string kEmpty;
  if (!items_ || index >= items_->keys.size()) return kEmpty;
  return items_->keys[index];
}

const PdfValue* PdfValue::Find(std::string_view key) const {
  if (!items_) return nullptr;
  for (size_t i = 0; i < items_->keys.size(); ++i) {
    if (items_->keys[i] == key) return &items_->values[i];
  }
  return nullptr;
}

// Differs from Find on duplicate keys: with A=1 then A=2, Find gives 1 and this gives 2. Either
// pointer goes stale once an Append reallocates the values.
const PdfValue* PdfValue::FindLast(std::string_view key) const {
  if (!items_) return nullptr;
  for (size_t i = items_->keys.size(); i-- > 0;) {
    if (items_->keys[i] == key) return &items_->values[i];
  }
  return nullptr;
}

void PdfValue::Append(PdfValue value) {
  if (!items_) return;
  items_->values.push_back(std::move(value));
}

void PdfValue::Append(std::string key, PdfValue value) {
  if (!items_) return;
  items_->keys.push_back(std::move(key));
  items_->values.push_back(std::move(value));
}

PdfValue* PdfValue::LastItem() { return items_ && !items_->values.empty() ? &items_->values.back() : nullptr; }

void PdfValue::PopItem() {
  if (!items_ || items_->values.empty()) return;
  items_->values.pop_back();
  // Tells a dictionary from an array by counts: 3 keys against 2 remaining values drops a key, 0
  // keys against 2 drops none.
  if (items_->keys.size() > items_->values.size()) items_->keys.pop_back();
}

void PdfValue::MakeStream(const StreamPlaceTD& place) {
  if (kind_ != ValueKind::kDict) return;
  kind_ = ValueKind::kStream;
  items_->place = place;
}

void PdfValue::Compact() {
  // Short containers are left alone: their slack is small and a copy is not.
  constexpr size_t kSlackWorthCopying = 4096;
  // The slack is counted in elements, not bytes. Shrinking may move the items, so pointers from
  // Find or LastItem must not be held across it.
  if (!items_ || items_->values.capacity() - items_->values.size() < kSlackWorthCopying) return;
  items_->values.shrink_to_fit();
  items_->keys.shrink_to_fit();
}

const StreamPlaceTD& PdfValue::StreamPlace() const {
  static const StreamPlaceTD kNone;
  return kind_ == ValueKind::kStream ? items_->place : kNone;
}

size_t PdfValue::ByteSize() const {
  size_t bytes = sizeof(PdfValue);
  if (text_.capacity() > 15) bytes += text_.capacity();
  if (items_) {
    // Only spare slots are added here, since each stored value counts its own sizeof in the
    // recursion: capacity 8 with 5 items adds 3 slots, then 5 calls.
    bytes += sizeof(Container) + (items_->values.capacity() - items_->values.size()) * sizeof(PdfValue) +
             items_->keys.capacity() * sizeof(std::string);
    for (const std::string& key : items_->keys) {
      if (key.capacity() > 15) bytes += key.capacity();
    }
    for (const PdfValue& v : items_->values) bytes += v.ByteSize();
  }
  return bytes;
}

const PdfValue& NullValue() {
  static const PdfValue kNull;
  return kNull;
}

// Searches depth first in stored order, so a nested match in an earlier entry beats a later one at
// this level: for K in {A: {K: 1}, K: 2} it finds 1. References are not followed.
const PdfValue* FindNestedEntry(const PdfValue& value, std::initializer_list<std::string_view> keys) {
  if (value.IsArray()) {
    for (const PdfValue& item : value.Items()) {
      if (const PdfValue* found = FindNestedEntry(item, keys)) return found;
    }
    return nullptr;
  }
  for (const auto& entry : value.Entries()) {
    for (std::string_view key : keys) {
      if (entry.key == key) return &entry.value;
    }
    if (const PdfValue* found = FindNestedEntry(entry.value, keys)) return found;
  }
  return nullptr;
}
