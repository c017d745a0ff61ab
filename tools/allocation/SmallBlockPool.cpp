#include "SmallBlockPool.h"

#include <sys/mman.h>

#include <array>

namespace tabulon_tool {
namespace {

// Carving runs for every block's first use; a table spares it the sum.
constexpr auto kCarveBytes = [] {
  std::array<uint32_t, SmallBlockPool::kClassCount> bytes{};
  for (std::size_t c = 0; c < bytes.size(); ++c) bytes[c] = static_cast<uint32_t>(SmallBlockPool::ClassBytes(c));
  return bytes;
}();

}  // namespace

SmallBlockPool::SmallBlockPool(std::size_t reserveBytes) {
  const std::size_t spans = reserveBytes / kSpanBytes;
  if (spans == 0) return;
  // The span table sits in the first spans of the range; only the pages
  // that get written are ever given memory.
  const std::size_t tableSpans = (spans + kSpanBytes - 1) / kSpanBytes;
  if (tableSpans >= spans) return;
  const std::size_t bytes = spans * kSpanBytes;
  void* range = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) return;
  reserved_ = bytes;
  spanClass_ = static_cast<uint8_t*>(range);
  base_ = static_cast<char*>(range) + tableSpans * kSpanBytes;
  limit_ = bytes - tableSpans * kSpanBytes;
}

SmallBlockPool::~SmallBlockPool() {
  if (reserved_ != 0) ::munmap(spanClass_, reserved_);
}

bool SmallBlockPool::ClaimSpan(Cache& cache, std::size_t sizeClass) {
  const std::size_t offset = claimed_.fetch_add(kSpanBytes, std::memory_order_relaxed);
  if (offset >= limit_ || limit_ - offset < kSpanBytes) return false;
  spanClass_[offset / kSpanBytes] = static_cast<uint8_t>(sizeClass);
  cache.spanNext[sizeClass] = base_ + offset;
  cache.spanEnd[sizeClass] = base_ + offset + kSpanBytes;
  return true;
}

void* SmallBlockPool::Carve(Cache& cache, std::size_t sizeClass) {
  const std::size_t bytes = kCarveBytes[sizeClass];
  if (static_cast<std::size_t>(cache.spanEnd[sizeClass] - cache.spanNext[sizeClass]) < bytes &&
      !ClaimSpan(cache, sizeClass)) {
    return nullptr;
  }
  char* block = cache.spanNext[sizeClass];
  cache.spanNext[sizeClass] = block + bytes;
  return block;
}

}  // namespace tabulon_tool
