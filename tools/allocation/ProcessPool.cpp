#include "ProcessPool.h"

#include <new>

namespace tabulon_tool {
namespace {

// Address space only; a conversion uses a few megabytes of it.
constexpr std::size_t kReservedBytes = std::size_t{1} << 30;

}  // namespace

// Never destroyed: blocks may be freed by destructors and exit handlers
// that run after ours. The first call comes from the dynamic loader or a
// library's initialiser, before any thread is started.
SmallBlockPool& StartProcessPool() {
  alignas(SmallBlockPool) static unsigned char storage[sizeof(SmallBlockPool)];
  static SmallBlockPool* pool = new (storage) SmallBlockPool(kReservedBytes);
  gProcessPool.store(pool, std::memory_order_release);
  return *pool;
}

}  // namespace tabulon_tool
