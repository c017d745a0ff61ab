// A pool of small blocks for a short-lived process: blocks of up to 8 KB
// come from spans of one size each, carved from one reserved address range,
// and go back onto a free list of their size, never to the system. Freeing
// and reusing a block costs a few instructions where the general allocator
// searches and merges chunks; the price is memory that stays with the size
// it was first used for, which a one-document run can afford.
#ifndef TABULON_TOOLS_ALLOCATION_SMALLBLOCKPOOL_H
#define TABULON_TOOLS_ALLOCATION_SMALLBLOCKPOOL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabulon_tool {

class SmallBlockPool {
 public:
  static constexpr std::size_t kGranule = 16;  // every block is aligned to this
  // Up to here classes are a granule apart (most requests are this small;
  // class 0 serves only size 0, so that no request needs a test for it);
  // above, four classes per doubling keep the waste under a quarter.
  static constexpr std::size_t kFineLimit = 512;
  static constexpr std::size_t kLargestBlock = 8192;
  static constexpr std::size_t kFineClassCount = kFineLimit / kGranule + 1;
  static constexpr std::size_t kClassCount = kFineClassCount + 4 * 4;  // 513..1K, ..2K, ..4K, ..8K
  // Blocks are carved from spans of one class each. Only the pages a class
  // writes are given memory, so a class used a few times costs a page.
  static constexpr std::size_t kSpanBytes = std::size_t{64} * 1024;

  // Per-thread lists and spans; all zero is a valid empty cache, so a
  // thread_local one needs no constructor.
  struct Cache {
    void* freeBlocks[kClassCount];
    char* spanNext[kClassCount];
    char* spanEnd[kClassCount];
  };

  // Reserves reserveBytes of address space (not memory). When the system
  // refuses, the pool owns nothing and Allocate answers nullptr.
  explicit SmallBlockPool(std::size_t reserveBytes);
  ~SmallBlockPool();
  SmallBlockPool(const SmallBlockPool&) = delete;
  SmallBlockPool& operator=(const SmallBlockPool&) = delete;

  // A block of at least size bytes, or nullptr when size is over
  // kLargestBlock or the reserved range is used up (the caller then goes
  // to the general allocator). Inline: it runs for every new and malloc.
  [[nodiscard]] void* Allocate(Cache& cache, std::size_t size) {
    std::size_t sizeClass = 0;
    if (size <= kFineLimit) [[likely]]
      sizeClass = FineClassOf(size);
    else if (size <= kLargestBlock)
      sizeClass = CoarseClassOf(size);
    else
      return nullptr;
    if (void* block = cache.freeBlocks[sizeClass]) {
      cache.freeBlocks[sizeClass] = *static_cast<void**>(block);
      return block;
    }
    return Carve(cache, sizeClass);
  }
  // As Allocate, with the first size bytes zero. A block carved from a
  // span for the first time lies on pages nobody has written, so only a
  // reused one needs clearing.
  [[nodiscard]] void* AllocateZeroed(Cache& cache, std::size_t size) {
    if (size > kLargestBlock) return nullptr;
    const std::size_t sizeClass = ClassOf(size);
    if (void* block = cache.freeBlocks[sizeClass]) {
      cache.freeBlocks[sizeClass] = *static_cast<void**>(block);
      std::memset(block, 0, size);
      return block;
    }
    return Carve(cache, sizeClass);
  }
  // block must be one this pool handed out (Owns answers true). It joins
  // the list of the cache given, whichever thread's cache it came from.
  void Release(Cache& cache, void* block) {
    const std::size_t sizeClass = spanClass_[SpanOf(block)];
    *static_cast<void**>(block) = cache.freeBlocks[sizeClass];
    cache.freeBlocks[sizeClass] = block;
  }
  [[nodiscard]] bool Owns(const void* block) const {
    return reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(base_) < limit_;
  }
  // The size a block of this pool can hold.
  [[nodiscard]] std::size_t BlockSize(const void* block) const { return ClassBytes(spanClass_[SpanOf(block)]); }

  // The class serving size (at most kLargestBlock) and that class's bytes.
  [[nodiscard]] static constexpr std::size_t ClassOf(std::size_t size) {
    return size <= kFineLimit ? FineClassOf(size) : CoarseClassOf(size);
  }
  [[nodiscard]] static constexpr std::size_t ClassBytes(std::size_t sizeClass) {
    if (sizeClass < kFineClassCount) return sizeClass == 0 ? kGranule : sizeClass * kGranule;
    const std::size_t step = sizeClass - kFineClassCount;
    const std::size_t doubling = 9 + step / 4;
    return (std::size_t{1} << doubling) + (step % 4 + 1) * (std::size_t{1} << (doubling - 2));
  }

 private:
  static constexpr std::size_t FineClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }
  // 513..8192: the doubling size - 1 lies in, then its quarter.
  static constexpr std::size_t CoarseClassOf(std::size_t size) {
    const std::size_t last = size - 1;
    const int doubling = 63 - __builtin_clzll(last);  // 9..12
    return kFineClassCount + static_cast<std::size_t>(doubling - 9) * 4 + ((last >> (doubling - 2)) & 3);
  }
  [[nodiscard]] std::size_t SpanOf(const void* block) const {
    return static_cast<std::size_t>(static_cast<const char*>(block) - base_) / kSpanBytes;
  }
  [[nodiscard]] bool ClaimSpan(Cache& cache, std::size_t sizeClass);
  // A block of the class from the class's span (a new one when it is used up).
  // Blocks never handed out before lie on untouched memory, all zero.
  [[nodiscard]] void* Carve(Cache& cache, std::size_t sizeClass);

  char* base_ = nullptr;
  std::size_t limit_ = 0;  // bytes of base_ that spans may use
  std::size_t reserved_ = 0;
  std::atomic<std::size_t> claimed_{0};
  uint8_t* spanClass_ = nullptr;  // size class of each claimed span
};

}  // namespace tabulon_tool

#endif
