#pragma once
// The cross-reference table of a document: one ordered map per generation
// number, from object number to the entry that locates the object, and the
// index of every known byte offset that bounds objects in the file.

#include <cstddef>
#include <cstdint>
#include <map>
#include <type_traits>
#include <vector>

#include <dovrel/pdf_basic_types.h>

// One cross-reference entry (plain record, fields in this order).
struct XrefEntryTD {
  int32_t type = 0;          // 0 classic table or stream row 0; 1 in file; 2 in an object stream;
                             // XREF_ENTRY_DIRECT a trailer's direct /Root dictionary
  int32_t index = 0;         // index within the object stream (type 2), else 0
  int32_t offset = 0;        // byte offset of "N G obj"; object-stream number for type 2
  int32_t generation = 0;
  int32_t objectNumber = 0;  // same as the map key
  int32_t endOffset = 0;     // next higher known offset; 0 until computed
  int32_t inUse = 0;         // 1 for "n" entries and stream rows of type 1 or 2
};

// Object number -> entry, for one generation.
using XrefGenerationMapTD = std::map<int32_t, XrefEntryTD>;

// Indexed by generation number, like a vector of maps whose size only grows
// to the highest generation met. Low generations are held in a vector; the
// few higher ones only once written: every free-list head row carries
// generation 65535, and 65,536 empty maps would cost 3 MB per document.
class XrefTableTD {
  template <bool Const>
  class Iterator;

 public:
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  XrefTableTD() = default;
  explicit XrefTableTD(size_t generations) { resize(generations); }

  [[nodiscard]] size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  void clear() {
    dense_.clear();
    sparse_.clear();
    size_ = 0;
  }
  // Growing adds empty maps; shrinking drops the maps from `generations` on.
  void resize(size_t generations) {
    dense_.resize(generations < kDenseGenerations ? generations : kDenseGenerations);
    sparse_.erase(sparse_.lower_bound(generations), sparse_.end());
    size_ = generations;
  }
  // The map of `generation` (below size()).
  XrefGenerationMapTD& operator[](size_t generation) {
    return generation < dense_.size() ? dense_[generation] : sparse_[generation];
  }
  const XrefGenerationMapTD& operator[](size_t generation) const {
    const XrefGenerationMapTD* map = Find(generation);
    return map != nullptr ? *map : EmptyMap();
  }
  // The map of `generation` when one is held, else null (an empty map).
  [[nodiscard]] XrefGenerationMapTD* Find(size_t generation) {
    return const_cast<XrefGenerationMapTD*>(static_cast<const XrefTableTD*>(this)->Find(generation));
  }
  [[nodiscard]] const XrefGenerationMapTD* Find(size_t generation) const {
    if (generation < dense_.size()) return &dense_[generation];
    auto it = sparse_.find(generation);
    return it == sparse_.end() ? nullptr : &it->second;
  }

  // Every held map in generation order; the generations skipped hold nothing.
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, dense_.size(), sparse_.end()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, dense_.size(), sparse_.end()); }

 private:
  static constexpr size_t kDenseGenerations = 16;
  using SparseMaps = std::map<size_t, XrefGenerationMapTD>;

  static const XrefGenerationMapTD& EmptyMap() {
    static const XrefGenerationMapTD empty;
    return empty;
  }

  template <bool Const>
  class Iterator {
    using Table = std::conditional_t<Const, const XrefTableTD, XrefTableTD>;
    using SparseIt = std::conditional_t<Const, SparseMaps::const_iterator, SparseMaps::iterator>;

   public:
    using value_type = XrefGenerationMapTD;
    using reference = std::conditional_t<Const, const XrefGenerationMapTD&, XrefGenerationMapTD&>;

    Iterator(Table* table, size_t index) : table_(table), index_(index), sparse_(table->sparse_.begin()) {}
    Iterator(Table* table, size_t index, SparseIt sparse) : table_(table), index_(index), sparse_(sparse) {}

    reference operator*() const { return index_ < table_->dense_.size() ? table_->dense_[index_] : sparse_->second; }
    Iterator& operator++() {
      if (index_ < table_->dense_.size()) {
        ++index_;
      } else {
        ++sparse_;
      }
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_ && sparse_ == other.sparse_; }
    bool operator!=(const Iterator& other) const { return !(*this == other); }

   private:
    Table* table_;
    size_t index_;
    SparseIt sparse_;
  };

  std::vector<XrefGenerationMapTD> dense_;
  SparseMaps sparse_;
  size_t size_ = 0;
};

// Byte offset -> object at that offset ({0, 0} for a cross-reference section).
using OffsetIndexTD = std::map<int32_t, ObjRefTD>;

// Number of generation maps a fresh table holds.
constexpr size_t XREF_INITIAL_GENERATIONS = 10;

// Highest generation the table accepts; a larger number in a file is damage
// and must not size the table.
constexpr int32_t XREF_MAX_GENERATION = 65535;

// Highest object number the table accepts: the implementation limit of the
// PDF 1.7 reference (2^23 - 1). Every number the table holds stays far from
// INT32_MAX, so "one above the highest" and first + count cannot overflow.
constexpr int32_t XREF_MAX_OBJECT_NUMBER = 8388607;

// Whether a number read from a file may name an object of the table.
constexpr bool XrefObjectNumberInRange(int64_t objectNumber) {
  return objectNumber >= 0 && objectNumber <= XREF_MAX_OBJECT_NUMBER;
}

// Entry type of a catalog written in place in the trailer (/Root << ... >>):
// its offset is where that dictionary begins, with no "N G obj" before it.
// Such an entry is made by FinishXrefLoad only, under a number no object uses.
constexpr int32_t XREF_ENTRY_DIRECT = 3;

// Sets the table to exactly XREF_INITIAL_GENERATIONS empty maps.
inline void ResetXrefTable(XrefTableTD* table) {
  table->clear();
  table->resize(XREF_INITIAL_GENERATIONS);
}

// Makes sure a map exists for `generation`. Returns false, and leaves the
// table as it is, for a negative generation or one above XREF_MAX_GENERATION.
inline bool GrowXrefTable(XrefTableTD* table, int32_t generation) {
  if (generation < 0 || generation > XREF_MAX_GENERATION) return false;
  if (static_cast<size_t>(generation) >= table->size()) table->resize(static_cast<size_t>(generation) + 1);
  return true;
}

// The entry for (objectNumber, generation), or null.
inline XrefEntryTD* FindXrefEntry(XrefTableTD* table, int32_t objectNumber, int32_t generation) {
  if (generation < 0 || static_cast<size_t>(generation) >= table->size()) return nullptr;
  XrefGenerationMapTD* map = table->Find(static_cast<size_t>(generation));
  if (map == nullptr) return nullptr;
  auto it = map->find(objectNumber);
  return it == map->end() ? nullptr : &it->second;
}
