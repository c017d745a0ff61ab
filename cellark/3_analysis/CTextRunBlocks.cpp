/*
 * Serves equal-sized blocks from the free list first, then from the newest chunk, and frees every
 * chunk once the last live block is given back. Chunk layout follows the size passed in, so one
 * object must see a single block size throughout. Under AddressSanitizer, blocks not handed out
 * stay poisoned.
 */
#include "3_analysis/CTextRunBlocks.h"

#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TEXT_RUN_BLOCKS_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define TEXT_RUN_BLOCKS_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define TEXT_RUN_BLOCKS_POISON(p, n) ((void)(p), (void)(n))
#define TEXT_RUN_BLOCKS_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr std::size_t kHeader = CTextRunBlocks::kAlign;  // a chunk's link, padded to keep blocks aligned

// With a kAlign of 16, 40 bytes become 48, so the next block starts aligned; 0 bytes still leave
// room for a free-list link.
std::size_t BlockSize(std::size_t bytes) {
  const std::size_t size = (bytes + CTextRunBlocks::kAlign - 1) / CTextRunBlocks::kAlign * CTextRunBlocks::kAlign;
  return size < sizeof(void*) ? sizeof(void*) : size;
}

void* LinkOf(const void* p) {
  void* next = nullptr;
  std::memcpy(&next, p, sizeof next);
  return next;
}

void SetLink(void* p, void* next) { std::memcpy(p, &next, sizeof next); }

}  // namespace

void* CTextRunBlocks::Take(std::size_t bytes) {
  const std::size_t size = BlockSize(bytes);
  if (free_ != nullptr) {
    void* block = free_;
    // Must come before LinkOf, which reads the link inside the poisoned block.
    TEXT_RUN_BLOCKS_UNPOISON(block, size);
    free_ = LinkOf(block);
    ++live_;
    return block;
  }
  // Also holds when there is no chunk at all, so chunks_ is set before it is used below.
  if (carved_ == kBlocksPerChunk) {
    auto* chunk = static_cast<std::byte*>(::operator new(kHeader + kBlocksPerChunk * size));
    SetLink(chunk, chunks_);
    chunks_ = chunk;
    carved_ = 0;
    TEXT_RUN_BLOCKS_POISON(chunk + kHeader, kBlocksPerChunk * size);
  }
  void* block = chunks_ + kHeader + carved_ * size;
  ++carved_;
  TEXT_RUN_BLOCKS_UNPOISON(block, size);
  ++live_;
  return block;
}

void CTextRunBlocks::Give(void* block, std::size_t bytes) noexcept {
  if (block == nullptr) return;
  const std::size_t size = BlockSize(bytes);
  if (--live_ > 0) {
    // The link is written while the block is still unpoisoned.
    SetLink(block, free_);
    free_ = block;
    TEXT_RUN_BLOCKS_POISON(block, size);
    return;
  }
  // No run of this size is left: every chunk goes back.
  while (chunks_ != nullptr) {
    std::byte* next = static_cast<std::byte*>(LinkOf(chunks_));
    TEXT_RUN_BLOCKS_UNPOISON(chunks_ + kHeader, kBlocksPerChunk * size);
    ::operator delete(chunks_);
    chunks_ = next;
  }
  // The free list pointed into the chunks just deleted; a full carved_ makes the next Take
  // allocate a new one.
  free_ = nullptr;
  carved_ = kBlocksPerChunk;
}
