#include "3_analysis/CTextRunPool.h"

#include <cstring>

namespace {

size_t Rounded(size_t bytes, size_t align) { return (bytes + align - 1) / align * align; }

}  // namespace

CTextRunPool::~CTextRunPool() {
  for (void* chunk : chunks_) ::operator delete(chunk);
}

void CTextRunPool::LetGo() {
  ownerGone_ = true;
  if (taken_ == 0) delete this;
}

void* CTextRunPool::Take(size_t bytes) {
  if (blockBytes_ == 0) blockBytes_ = Rounded(bytes < sizeof(void*) ? sizeof(void*) : bytes, kAlign);
  if (Rounded(bytes, kAlign) != blockBytes_) return ::operator new(bytes);
  void* block = free_;
  if (block != nullptr) {
    std::memcpy(&free_, block, sizeof free_);
  } else {
    block = TakeFromNewChunk();
  }
  ++taken_;
  return block;
}

void* CTextRunPool::TakeFromNewChunk() {
  if (usedInLast_ == kChunkBlocks) {
    chunks_.reserve(chunks_.size() + 1);  // before the chunk, so a throw leaks nothing
    chunks_.push_back(::operator new(kChunkBlocks * blockBytes_));
    usedInLast_ = 0;
  }
  return static_cast<unsigned char*>(chunks_.back()) + blockBytes_ * usedInLast_++;
}

void CTextRunPool::Give(void* block, size_t bytes) {
  if (block == nullptr) return;
  if (Rounded(bytes, kAlign) != blockBytes_) {
    ::operator delete(block);
    return;
  }
  std::memcpy(block, &free_, sizeof free_);
  free_ = block;
  if (--taken_ == 0 && ownerGone_) delete this;
}
