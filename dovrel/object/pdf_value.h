#pragma once
// One PDF object, read once into a small tree: null, boolean, integer, real,
// string, name, array, dictionary, indirect reference, or stream (its
// dictionary and where its data lie). Dictionaries keep their keys in file
// order, repeated keys included, for the few walks whose answer is a list
// in that order; lookups by key go through ResolvedValue.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <dovrel/pdf_basic_types.h>

enum class ValueKind : uint8_t { kNull, kBool, kInt, kReal, kString, kName, kArray, kDict, kRef, kStream };

// Where a stream's data lie: after its "stream" keyword, in the file.
struct StreamPlaceTD {
  ObjRefTD object{};          // the stream's own object (its decryption key)
  // Just after the keyword (the byte after it consumed by the parse):
  // ReadStreamData with expectKeyword 0 reads the body from there.
  int64_t keywordEnd = -1;
};

class PdfValue {
  struct Container;

 public:
  PdfValue() = default;
  PdfValue(const PdfValue& other);
  PdfValue& operator=(const PdfValue& other);
  PdfValue(PdfValue&&) noexcept = default;
  PdfValue& operator=(PdfValue&&) noexcept = default;
  ~PdfValue() = default;

  static PdfValue Bool(bool value);
  static PdfValue Int(int64_t value);
  static PdfValue Real(double value);
  // A string's bytes, decrypted and with its escapes resolved; hex records
  // whether it was written as <...>.
  static PdfValue String(std::string bytes, bool hex = false);
  // A name without its '/', as written (#xx escapes kept).
  static PdfValue Name(std::string name);
  static PdfValue Ref(const ObjRefTD& ref);
  static PdfValue Array();
  static PdfValue Dict();

  ValueKind kind() const { return kind_; }
  bool IsNull() const { return kind_ == ValueKind::kNull; }
  bool IsNumber() const { return kind_ == ValueKind::kInt || kind_ == ValueKind::kReal; }
  bool IsName() const { return kind_ == ValueKind::kName; }
  bool IsName(std::string_view name) const { return kind_ == ValueKind::kName && text_ == name; }
  bool IsString() const { return kind_ == ValueKind::kString; }
  bool IsArray() const { return kind_ == ValueKind::kArray; }
  // Dictionaries and streams both have keys.
  bool IsDict() const { return kind_ == ValueKind::kDict || kind_ == ValueKind::kStream; }
  bool IsStream() const { return kind_ == ValueKind::kStream; }
  bool IsRef() const { return kind_ == ValueKind::kRef; }

  bool AsBool() const { return kind_ == ValueKind::kBool && int_ != 0; }
  int64_t AsInt64() const;      // a real truncated toward zero; 0 for non-numbers
  // As the C runtime's atoi gave it from the token: truncated, saturated at
  // the int32 limits.
  int32_t AsInt32() const;
  double AsReal() const;        // 0 for non-numbers
  float AsFloat() const;        // out of range gives +-infinity
  // String bytes or name text; empty for other kinds.
  const std::string& Text() const { return text_; }
  bool IsHexString() const { return kind_ == ValueKind::kString && hex_; }
  ObjRefTD AsRef() const { return kind_ == ValueKind::kRef ? ref_ : ObjRefTD{0, 0}; }

  // Arrays: elements; dictionaries: values in key order. Empty otherwise.
  size_t size() const { return items_ ? items_->values.size() : 0; }
  const PdfValue& operator[](size_t index) const;  // a null value beyond the end
  const std::vector<PdfValue>& Items() const;

  // Dictionaries: the key of entry i ("" beyond the end).
  const std::string& KeyAt(size_t index) const;

  // One dictionary entry as a walk meets it.
  struct Entry {
    const std::string& key;
    const PdfValue& value;
  };
  class EntryIterator {
   public:
    EntryIterator(const Container* items, size_t index) : items_(items), index_(index) {}
    Entry operator*() const { return Entry{items_->keys[index_], items_->values[index_]}; }
    EntryIterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const EntryIterator& other) const { return index_ != other.index_; }

   private:
    const Container* items_;
    size_t index_;
  };
  struct EntryRange {
    EntryIterator first;
    EntryIterator last;
    EntryIterator begin() const { return first; }
    EntryIterator end() const { return last; }
  };
  // Dictionaries: every entry in file order, repeated keys included. For the
  // readers whose answer depends on that order; the others look keys up.
  EntryRange Entries() const;
  bool Has(std::string_view key) const { return Find(key) != nullptr; }

  // Building (the parser's side).
  void Append(PdfValue value);
  void Append(std::string key, PdfValue value);
  PdfValue* LastItem();
  void PopItem();
  // Turns a dictionary into a stream whose data lie at place.
  void MakeStream(const StreamPlaceTD& place);
  // Gives back the room a long container grew past its size (a million
  // elements leave up to half as much again unused, counted by a cache).
  void Compact();
  const StreamPlaceTD& StreamPlace() const;

  // Bytes the value holds, roughly (what a cache counts).
  size_t ByteSize() const;

 private:
  // Readers look keys up through ResolvedValue (object_resolver.h), which
  // follows references and takes the last of a repeated key.
  friend class ResolvedValue;
  // First and last value of a key; null when the key is absent.
  const PdfValue* Find(std::string_view key) const;
  const PdfValue* FindLast(std::string_view key) const;

  struct Container {
    std::vector<PdfValue> values;
    std::vector<std::string> keys;  // dictionaries: one per value
    StreamPlaceTD place;
  };

  ValueKind kind_ = ValueKind::kNull;
  bool hex_ = false;
  int64_t int_ = 0;
  double real_ = 0.0;
  ObjRefTD ref_{};
  std::string text_;
  std::unique_ptr<Container> items_;
};

// The null value handed out for absent entries.
const PdfValue& NullValue();

// The first entry under one of `keys` met on a depth-first walk in file
// order through value's dictionaries and arrays (an entry's own value is
// searched before the entries after it); null when there is none. Depth is
// bounded by the parser's nesting limit.
const PdfValue* FindNestedEntry(const PdfValue& value, std::initializer_list<std::string_view> keys);
