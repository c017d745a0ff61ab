#pragma once
// The document's fonts by index, the standard fonts first. The list owns
// them; an element is handed out as a plain pointer, valid while the font
// stays in the list.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct FontTD;

class FontListTD {
  using Store = std::vector<std::unique_ptr<FontTD>>;

 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = FontTD*;
    using difference_type = std::ptrdiff_t;
    using pointer = FontTD* const*;
    using reference = FontTD*;

    const_iterator() = default;
    explicit const_iterator(Store::const_iterator at) : at_(at) {}
    FontTD* operator*() const { return at_->get(); }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { const_iterator before = *this; ++at_; return before; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator operator+(difference_type n) const { return const_iterator(at_ + n); }
    difference_type operator-(const const_iterator& other) const { return at_ - other.at_; }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }
    bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

   private:
    Store::const_iterator at_;
  };

  FontListTD();
  ~FontListTD();
  FontListTD(FontListTD&&) noexcept;
  FontListTD& operator=(FontListTD&&) noexcept;
  FontListTD(const FontListTD&) = delete;
  FontListTD& operator=(const FontListTD&) = delete;

  size_t size() const { return fonts_.size(); }
  bool empty() const { return fonts_.empty(); }
  FontTD* operator[](size_t index) const { return fonts_[index].get(); }
  // The font at an index read from a run or a state; null when the list
  // has none there.
  FontTD* At(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < fonts_.size() ? fonts_[static_cast<size_t>(index)].get() : nullptr;
  }
  FontTD* back() const { return fonts_.back().get(); }
  const_iterator begin() const { return const_iterator(fonts_.begin()); }
  const_iterator end() const { return const_iterator(fonts_.end()); }

  // May throw std::bad_alloc; font is then left with the caller.
  void push_back(std::unique_ptr<FontTD>&& font);
  void pop_back();
  void clear();
  void reserve(size_t count) { fonts_.reserve(count); }
  size_t capacity() const { return fonts_.capacity(); }
  void shrink_to_fit() { fonts_.shrink_to_fit(); }
  // Takes font back out of the list (its followers move up one); null when
  // the list does not hold it.
  std::unique_ptr<FontTD> Take(const FontTD* font);

  // Names the last font by the object that holds its dictionary.
  void SetLastObject(int32_t objectNumber, int32_t generation);
  // The first index whose font has that object number (above 0) and
  // generation; 0 when none has.
  int32_t FindByObject(int32_t objectNumber, int32_t generation) const;

  // The indexes of the fonts that name selects (its resource name, when it
  // has one, or its match name), ascending. A font read after the last
  // call is indexed on this one. May throw std::bad_alloc.
  const std::vector<int32_t>& FontsNamed(const std::string& name) const;
  // To be called when a listed font's resource or match name changes.
  void Renamed(const FontTD* font);

 private:
  // Indexes of the fonts with an object number above 0, ascending per
  // object: a document with many fonts looks each entry up by its object.
  using ObjectIndex = std::unordered_map<uint64_t, std::vector<int32_t>>;
  void IndexFont(size_t index);
  void UnindexFont(size_t index);

  void IndexNames(size_t index) const;
  void UnindexNames(size_t index) const;

  Store fonts_;
  ObjectIndex byObject_;
  // By name, built as lookups come: a page that selects fonts it lacks
  // costs one look each, not a walk of every font.
  mutable std::unordered_map<std::string, std::vector<int32_t>> byName_;
  mutable std::vector<std::pair<std::string, std::string>> indexedNames_;  // the names fonts [0, size) are listed under
};

// Fonts added to a list by a read that does not finish: however the read
// ends (a failure answered or thrown), the list goes back to its size
// before it, unless the read keeps what it added.
class FontListRollback {
 public:
  explicit FontListRollback(FontListTD& fonts) : fonts_(fonts), size_(fonts.size()) {}
  FontListRollback(const FontListRollback&) = delete;
  FontListRollback& operator=(const FontListRollback&) = delete;
  ~FontListRollback() {
    if (!kept_)
      while (fonts_.size() > size_) fonts_.pop_back();
  }
  void Keep() { kept_ = true; }

 private:
  FontListTD& fonts_;
  size_t size_;
  bool kept_ = false;
};
