#pragma once
// The glyph ends of a text run. Most runs hold a few characters (many a
// single one), so a few ends live inside the list and only a longer run
// takes a heap block: a page's runs then cost no allocation for their ends.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

class CGlyphEndList {
 public:
  CGlyphEndList() = default;
  CGlyphEndList(std::initializer_list<float> ends) { Append(ends.begin(), ends.end()); }
  CGlyphEndList(const CGlyphEndList& other) { Append(other.begin(), other.end()); }
  CGlyphEndList(CGlyphEndList&& other) noexcept { TakeFrom(other); }
  CGlyphEndList& operator=(const CGlyphEndList& other) {
    if (this != &other) {
      size_ = 0;
      Append(other.begin(), other.end());
    }
    return *this;
  }
  CGlyphEndList& operator=(CGlyphEndList&& other) noexcept {
    if (this != &other) TakeFrom(other);
    return *this;
  }
  ~CGlyphEndList() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  float* begin() { return heap_ ? heap_.get() : inline_; }
  const float* begin() const { return heap_ ? heap_.get() : inline_; }
  float* end() { return begin() + size_; }
  const float* end() const { return begin() + size_; }
  float& operator[](size_t i) { return begin()[i]; }
  const float& operator[](size_t i) const { return begin()[i]; }
  float& back() { return begin()[size_ - 1]; }
  const float& back() const { return begin()[size_ - 1]; }

  void clear() { size_ = 0; }
  void reserve(size_t n) {
    if (n > capacity_) MoveTo(n);
  }
  void push_back(float value) {
    if (size_ == capacity_) MoveTo(std::max<size_t>(size_t{capacity_} * 2, size_t{size_} + 1));
    begin()[size_] = value;
    size_ += 1;
  }
  // Adds n ends the caller writes at once: the first of them.
  float* Extend(size_t n) {
    reserve(size_ + n);
    float* first = begin() + size_;
    size_ += static_cast<uint32_t>(n);
    return first;
  }
  // Shorter keeps the first n; longer adds zeros.
  void resize(size_t n) {
    if (n > size_) {
      reserve(n);
      std::fill(begin() + size_, begin() + n, 0.0f);
    }
    size_ = static_cast<uint32_t>(n);
  }
  // Adds [first, last) at the end; the range may lie in this list.
  void Append(const float* first, const float* last) {
    const size_t n = static_cast<size_t>(last - first);
    if (size_ + n > capacity_) {
      const size_t capacity = std::max(size_t{capacity_} * 2, size_ + n);
      std::unique_ptr<float[]> block(new float[capacity]);
      std::copy(begin(), end(), block.get());
      std::copy(first, last, block.get() + size_);  // before the old block goes
      heap_ = std::move(block);
      capacity_ = static_cast<uint32_t>(capacity);
    } else {
      std::copy(first, last, begin() + size_);
    }
    size_ += static_cast<uint32_t>(n);
  }

 private:
  static constexpr uint32_t kInline = 8;

  void MoveTo(size_t capacity) {
    std::unique_ptr<float[]> block(new float[capacity]);
    std::copy(begin(), end(), block.get());
    heap_ = std::move(block);
    capacity_ = static_cast<uint32_t>(capacity);
  }
  void TakeFrom(CGlyphEndList& other) {
    size_ = other.size_;
    if (other.heap_) {
      heap_ = std::move(other.heap_);
      capacity_ = other.capacity_;
    } else {
      heap_.reset();
      capacity_ = kInline;
      std::copy(other.inline_, other.inline_ + other.size_, inline_);
    }
    other.size_ = 0;
    other.capacity_ = kInline;
  }

  // A run's ends number its characters, far below 2^32: the narrow counts
  // keep a page's million runs 16 MB smaller.
  std::unique_ptr<float[]> heap_;
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
  float inline_[kInline];
};
