#pragma once
// Blocks for text runs. A page makes and drops tens of thousands of runs
// (each with its shared count in one block); one heap block apiece cost
// about as much as the work done on the run. Runs are carved from chunks of
// a few blocks, a dropped run's block serves the next run, and the chunks go
// back to the heap as soon as the thread holds no run of that size, so
// nothing is kept between conversions. (Chunks kept for the next page
// instead held memory the rest of the page could not reuse: more page
// faults than the heap blocks they replaced.)
// A block is given back on the thread that took it (runs are made and
// dropped by the one thread that converts).

#include <cstddef>
#include <memory>

class CTextRunBlocks {
 public:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  static constexpr std::size_t kBlocksPerChunk = 16;

  // A block of at least bytes, aligned to kAlign; throws std::bad_alloc as
  // operator new does.
  void* Take(std::size_t bytes);
  // Gives back a block Take(bytes) handed out, with the same bytes.
  void Give(void* block, std::size_t bytes) noexcept;

  CTextRunBlocks() = default;
  CTextRunBlocks(const CTextRunBlocks&) = delete;
  CTextRunBlocks& operator=(const CTextRunBlocks&) = delete;

  // The calling thread's blocks of one size.
  template <std::size_t Bytes>
  static CTextRunBlocks& OfSize() {
    static thread_local constinit CTextRunBlocks blocks;
    return blocks;
  }

 private:
  // Trivially destructible, so a run dropped while the thread ends still
  // finds its blocks; the last run given back frees the chunks.
  std::byte* chunks_ = nullptr;          // newest first, linked through their first bytes
  std::size_t carved_ = kBlocksPerChunk;  // blocks handed out of the newest chunk
  void* free_ = nullptr;                 // given-back blocks, linked through their first bytes
  std::size_t live_ = 0;                 // blocks handed out and not given back
};

// allocate_shared's allocator for runs: one object at a time from the
// thread's blocks of its size, anything else from operator new.
template <class T>
struct CTextRunAllocator {
  using value_type = T;

  CTextRunAllocator() = default;
  template <class U>
  CTextRunAllocator(const CTextRunAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    static_assert(alignof(T) <= CTextRunBlocks::kAlign);
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(CTextRunBlocks::OfSize<sizeof(T)>().Take(sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n != 1) {
      ::operator delete(p);
      return;
    }
    CTextRunBlocks::OfSize<sizeof(T)>().Give(p, sizeof(T));
  }

  template <class U>
  bool operator==(const CTextRunAllocator<U>&) const noexcept {
    return true;
  }
};
