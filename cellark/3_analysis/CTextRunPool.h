#pragma once
// Blocks for text runs and the lines made of them. A page makes its runs
// one by one, thousands of shared blocks of one size, and lets them go
// together when it is composed; taken from malloc each, they come from its
// sorted bins, and freed each, they are sorted back. Blocks given back here
// wait on a list of their size for the next ones instead. The pool keeps a
// list for each of the first few sizes asked for; other sizes go to
// operator new.
//
// The owner holds the pool through a Handle; runs made from it hold only a
// pointer. A pool whose owner has gone stays until its last block comes
// back, so a run may outlive whoever made it. Not for use by two threads at
// once: a converter, its runs with it, is used by one thread at a time.

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

class CTextRunPool {
 public:
  class Handle {
   public:
    Handle() : pool_(new CTextRunPool) {}
    ~Handle() { pool_->LetGo(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    CTextRunPool* get() const { return pool_; }

   private:
    CTextRunPool* pool_;
  };

  // A block of `bytes`, aligned as operator new's; throws std::bad_alloc
  // as that does.
  [[nodiscard]] void* Take(size_t bytes);
  // A block Take gave for the same `bytes`.
  void Give(void* block, size_t bytes);

 private:
  CTextRunPool() = default;
  ~CTextRunPool();
  CTextRunPool(const CTextRunPool&) = delete;
  CTextRunPool& operator=(const CTextRunPool&) = delete;

  static constexpr size_t kChunkBlocks = 64;
  static constexpr size_t kClasses = 4;
  static constexpr size_t kAlign = alignof(std::max_align_t);

  // The blocks of one size.
  struct SizeClass {
    size_t blockBytes = 0;              // 0 while the class is unused
    void* free = nullptr;               // blocks given back, each holding the link to the next
    unsigned char* chunk = nullptr;     // the chunk blocks are carved from
    size_t usedInChunk = kChunkBlocks;  // blocks handed out of it
  };

  void LetGo();
  // The class of blocks of `bytes` (rounded), claiming an unused one for a
  // new size; null when every class holds another size.
  [[nodiscard]] SizeClass* ClassFor(size_t bytes, bool claim);
  [[nodiscard]] void* TakeFromNewChunk(SizeClass& c);

  std::array<SizeClass, kClasses> classes_{};
  std::vector<void*> chunks_;
  size_t taken_ = 0;  // blocks out and not given back
  bool ownerGone_ = false;
};

// An allocator for allocate_shared that takes its blocks from a pool.
template <class T>
struct CTextRunPoolAllocator {
  using value_type = T;

  explicit CTextRunPoolAllocator(CTextRunPool* p) noexcept : pool(p) {}
  template <class U>
  CTextRunPoolAllocator(const CTextRunPoolAllocator<U>& other) noexcept : pool(other.pool) {}

  T* allocate(size_t n) {
    if (n != 1 || alignof(T) > alignof(std::max_align_t)) return std::allocator<T>().allocate(n);
    return static_cast<T*>(pool->Take(sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n != 1 || alignof(T) > alignof(std::max_align_t)) return std::allocator<T>().deallocate(p, n);
    pool->Give(p, sizeof(T));
  }
  template <class U>
  bool operator==(const CTextRunPoolAllocator<U>& other) const noexcept {
    return pool == other.pool;
  }

  CTextRunPool* pool;
};
