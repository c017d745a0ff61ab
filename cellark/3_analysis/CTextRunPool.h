#pragma once
// Blocks for text runs. A page makes its runs one by one, thousands of
// shared blocks of one size, and lets them go together when it is composed;
// taken from malloc each, they come from its sorted bins, and freed each,
// they are sorted back. Blocks given back here wait on a list for the next
// runs instead.
//
// The owner holds the pool through a Handle; runs made from it hold only a
// pointer. A pool whose owner has gone stays until its last block comes
// back, so a run may outlive whoever made it. Not for use by two threads at
// once: a converter, its runs with it, is used by one thread at a time.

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

  void LetGo();
  [[nodiscard]] void* TakeFromNewChunk();

  static constexpr size_t kChunkBlocks = 64;
  static constexpr size_t kAlign = alignof(std::max_align_t);

  size_t blockBytes_ = 0;  // the size of the first block asked for; others go to operator new
  void* free_ = nullptr;   // blocks given back, each holding the link to the next
  std::vector<void*> chunks_;
  size_t usedInLast_ = kChunkBlocks;  // blocks handed out of the last chunk
  size_t taken_ = 0;                  // blocks out and not given back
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
