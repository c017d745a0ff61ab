// Storage for the records a caller fills for one sheet record: rows, their
// cells and cell texts, their arrays and strings are placed in a few large
// blocks and released together, instead of one allocation each. Placed
// memory never moves, so fields may share one copy of a string that repeats
// (a font name). A field placed here spans exactly its string or array, as a
// field's own block would; it is never freed or grown by itself.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace IXWCpp {

struct CXWField;

// Blocks that stores give back when released, for the next store to take.
// A caller filling one record after another (a page's rows at a time) then
// reuses the same memory instead of returning it to the system and asking
// for it again. Holds a bounded number of blocks.
class CXWBlockReserve {
 public:
  CXWBlockReserve() = default;
  ~CXWBlockReserve();
  CXWBlockReserve(const CXWBlockReserve&) = delete;
  CXWBlockReserve& operator=(const CXWBlockReserve&) = delete;

 private:
  friend class CXWRecordStore;
  static constexpr std::size_t kMaxBlocks = 16;

  [[nodiscard]] void* Take();
  // False when the reserve is full: the caller frees the block.
  [[nodiscard]] bool Keep(void* block);

  void* blocks_[kMaxBlocks] = {};
  std::size_t count_ = 0;
};

class CXWRecordStore {
 public:
  CXWRecordStore() = default;
  ~CXWRecordStore() { Release(); }
  CXWRecordStore(const CXWRecordStore&) = delete;
  CXWRecordStore& operator=(const CXWRecordStore&) = delete;

  // A new value-initialised record; nullptr when memory runs out.
  template <typename Record>
  [[nodiscard]] Record* New() {
    // Nothing placed is destroyed: only plain records may come here.
    static_assert(std::is_trivially_destructible_v<Record>);
    void* at = Place(sizeof(Record), alignof(Record));
    return at == nullptr ? nullptr : new (at) Record();
  }

  // A null-filled array of count record pointers in field; nullptr when
  // memory runs out (field unchanged).
  template <typename Record>
  [[nodiscard]] Record** Slots(CXWField& field, std::size_t count) {
    return static_cast<Record**>(PlaceSlots(field, count));
  }

  // Places a copy of text and its terminator in field. False when memory
  // runs out (field unchanged).
  [[nodiscard]] bool SetText(CXWField& field, const char16_t* text, std::size_t length);

  // As SetText, for a text that repeats: a copy placed before by this call
  // is pointed to again when the text is the same.
  [[nodiscard]] bool SetSharedText(CXWField& field, const char16_t* text, std::size_t length);

  bool Empty() const { return blocks_ == nullptr; }

  // Takes blocks from reserve and gives them back to it on release; the
  // reserve must outlive the store's blocks.
  void DrawFrom(CXWBlockReserve* reserve) { reserve_ = reserve; }

  // Releases everything placed; the store becomes empty.
  void Release();

 private:
  struct Block;
  struct Shared {
    const char16_t* text = nullptr;
    std::size_t length = 0;
  };
  static constexpr std::size_t kSharedTexts = 8;

  [[nodiscard]] void* Place(std::size_t bytes, std::size_t alignment);
  [[nodiscard]] void* PlaceSlots(CXWField& field, std::size_t count);

  CXWBlockReserve* reserve_ = nullptr;
  Block* blocks_ = nullptr;  // the newest first
  unsigned char* next_ = nullptr;  // the free part of the newest block
  unsigned char* limit_ = nullptr;
  Shared shared_[kSharedTexts];
  std::size_t sharedNext_ = 0;  // the entry a new shared text replaces
};

}  // namespace IXWCpp
