// The tool's malloc, free and the rest of the C allocation functions, which
// every library of the process calls in place of the C library's own (an
// executable that defines them all replaces them). Sizes the process's
// SmallBlockPool serves come from it; everything else, and every aligned
// request above the pool's granule, goes to the C library's allocator
// through its own entry points. libxlsxwriter allocates and frees a 4 KB
// record for every XML attribute it writes, which the C library serves
// from its bins with searches and merges each time.
#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "ProcessPool.h"

extern "C" {
// The C library's allocator under the names it exports for replacements.
void* __libc_malloc(std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;
void* __libc_valloc(std::size_t size) noexcept;
void* __libc_pvalloc(std::size_t size) noexcept;
}

namespace {

using tabulon_tool::ProcessPool;
using tabulon_tool::SmallBlockPool;
using tabulon_tool::tProcessPoolCache;

// The pool when block is one of its blocks. Before the pool exists no
// block can be, and there is no need to build it to say so.
inline SmallBlockPool* OwningPool(const void* block) {
  SmallBlockPool* pool = tabulon_tool::gProcessPool.load(std::memory_order_acquire);
  return pool != nullptr && pool->Owns(block) ? pool : nullptr;
}

// The C library exports no second name for this one; the next definition
// after ours is its own.
[[gnu::noinline]] std::size_t LibcUsableSize(void* block) noexcept {
  using UsableSize = std::size_t (*)(void*);
  static std::atomic<UsableSize> next{nullptr};
  UsableSize function = next.load(std::memory_order_acquire);
  if (function == nullptr) {
    function = reinterpret_cast<UsableSize>(::dlsym(RTLD_NEXT, "malloc_usable_size"));
    if (function == nullptr) return 0;
    next.store(function, std::memory_order_release);
  }
  return function(block);
}

// A pool block moves when it has outgrown its class; the new block may come
// from either side.
[[gnu::noinline]] void* MovePoolBlock(SmallBlockPool& pool, void* block, std::size_t size) noexcept {
  void* moved = pool.Allocate(tProcessPoolCache, size);
  if (moved == nullptr) moved = __libc_malloc(size);
  if (moved == nullptr) return nullptr;  // the old block stays, as realloc promises
  std::memcpy(moved, block, pool.BlockSize(block));
  pool.Release(tProcessPoolCache, block);
  return moved;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept {
  if (void* block = ProcessPool().Allocate(tProcessPoolCache, size)) [[likely]]
    return block;
  return __libc_malloc(size);
}

void free(void* block) noexcept {
  if (SmallBlockPool* pool = OwningPool(block)) [[likely]]
    pool->Release(tProcessPoolCache, block);
  else
    __libc_free(block);  // null included
}

void* calloc(std::size_t count, std::size_t size) noexcept {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  // Larger requests stay with the C library, which knows which of its
  // memory has never been written and clears only the rest.
  if (void* block = ProcessPool().AllocateZeroed(tProcessPoolCache, bytes)) return block;
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept {
  if (block == nullptr) return malloc(size);
  SmallBlockPool* pool = OwningPool(block);
  if (pool == nullptr) return __libc_realloc(block, size);
  if (size == 0) {  // frees, as the C library's realloc does
    pool->Release(tProcessPoolCache, block);
    return nullptr;
  }
  if (size <= pool->BlockSize(block)) return block;
  return MovePoolBlock(*pool, block, size);
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(block, bytes);
}

std::size_t malloc_usable_size(void* block) noexcept {
  if (block == nullptr) return 0;
  if (SmallBlockPool* pool = OwningPool(block)) return pool->BlockSize(block);
  return LibcUsableSize(block);
}

// Every pool block is aligned to the granule; stricter alignments, and the
// page-aligned forms, are the C library's.
void* memalign(std::size_t alignment, std::size_t size) noexcept {
  if (alignment <= SmallBlockPool::kGranule) return malloc(size);
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) return EINVAL;
  void* block = memalign(alignment, size);
  if (block == nullptr) return ENOMEM;
  *result = block;
  return 0;
}

void* valloc(std::size_t size) noexcept { return __libc_valloc(size); }

void* pvalloc(std::size_t size) noexcept { return __libc_pvalloc(size); }

}  // extern "C"
