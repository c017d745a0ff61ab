// A pool of small blocks for a short-lived process: blocks of up to 512
// bytes come from spans of one size each, carved from one reserved address
// range, and go back onto a free list of their size, never to the system.
// Freeing and reusing a block costs a few instructions where the general
// allocator searches and merges chunks; the price is memory that stays with
// the size it was first used for, which a one-document run can afford.
#ifndef TABULON_TOOLS_ALLOCATION_SMALLBLOCKPOOL_H
#define TABULON_TOOLS_ALLOCATION_SMALLBLOCKPOOL_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tabulon_tool {

class SmallBlockPool {
 public:
  static constexpr std::size_t kGranule = 16;  // every block is aligned to this
  static constexpr std::size_t kLargestBlock = 512;
  static constexpr std::size_t kClassCount = kLargestBlock / kGranule;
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
  // to the general allocator). Inline: it runs for every new.
  [[nodiscard]] void* Allocate(Cache& cache, std::size_t size) {
    if (size > kLargestBlock) return nullptr;
    const std::size_t sizeClass = size == 0 ? 0 : (size - 1) / kGranule;
    if (void* block = cache.freeBlocks[sizeClass]) {
      cache.freeBlocks[sizeClass] = *static_cast<void**>(block);
      return block;
    }
    return Carve(cache, sizeClass);
  }
  // block must be one this pool handed out (Owns answers true).
  void Release(Cache& cache, void* block) {
    const std::size_t span = static_cast<std::size_t>(static_cast<char*>(block) - base_) / kSpanBytes;
    const std::size_t sizeClass = spanClass_[span];
    *static_cast<void**>(block) = cache.freeBlocks[sizeClass];
    cache.freeBlocks[sizeClass] = block;
  }
  [[nodiscard]] bool Owns(const void* block) const {
    return reinterpret_cast<std::uintptr_t>(block) - reinterpret_cast<std::uintptr_t>(base_) < limit_;
  }
  // The size a block of this pool can hold.
  [[nodiscard]] std::size_t BlockSize(const void* block) const;

 private:
  [[nodiscard]] bool ClaimSpan(Cache& cache, std::size_t sizeClass);
  // A block of the class from the class's span (a new one when it is used up).
  [[nodiscard]] void* Carve(Cache& cache, std::size_t sizeClass);

  char* base_ = nullptr;
  std::size_t limit_ = 0;  // bytes of base_ that spans may use
  std::size_t reserved_ = 0;
  std::atomic<std::size_t> claimed_{0};
  uint8_t* spanClass_ = nullptr;  // size class of each claimed span
};

}  // namespace tabulon_tool

#endif
