// The one SmallBlockPool of the process and each thread's cache of it,
// shared by the tool's operator new and delete and its C allocation
// functions, so that a block may go back through either.
#ifndef TABULON_TOOLS_ALLOCATION_PROCESSPOOL_H
#define TABULON_TOOLS_ALLOCATION_PROCESSPOOL_H

#include <atomic>

#include "SmallBlockPool.h"

namespace tabulon_tool {

// Zero is an empty cache, so no thread (the first included, long before
// main) ever waits for a constructor; constinit also spares every access
// the call that would check for one.
inline thread_local constinit SmallBlockPool::Cache tProcessPoolCache{};

inline std::atomic<SmallBlockPool*> gProcessPool{nullptr};

// Builds the pool on first use; out of line, so that the allocation
// functions themselves need no stack frame.
[[gnu::noinline]] SmallBlockPool& StartProcessPool();

inline SmallBlockPool& ProcessPool() {
  SmallBlockPool* pool = gProcessPool.load(std::memory_order_acquire);
  if (pool == nullptr) [[unlikely]]
    return StartProcessPool();
  return *pool;
}

}  // namespace tabulon_tool

#endif
