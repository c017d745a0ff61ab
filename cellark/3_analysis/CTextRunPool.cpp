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

CTextRunPool::SizeClass* CTextRunPool::ClassFor(size_t bytes, bool claim) {
  const size_t rounded = Rounded(bytes < sizeof(void*) ? sizeof(void*) : bytes, kAlign);
  for (SizeClass& c : classes_) {
    if (c.blockBytes == rounded) return &c;
    if (c.blockBytes == 0) {
      // Classes are claimed in order and never given up: a size without a
      // class here has none for good, and its blocks all went to operator new.
      if (!claim) return nullptr;
      c.blockBytes = rounded;
      return &c;
    }
  }
  return nullptr;
}

void* CTextRunPool::Take(size_t bytes) {
  SizeClass* c = ClassFor(bytes, true);
  if (c == nullptr) return ::operator new(bytes);
  void* block = c->free;
  if (block != nullptr) {
    std::memcpy(&c->free, block, sizeof c->free);
  } else {
    block = TakeFromNewChunk(*c);
  }
  ++taken_;
  return block;
}

void* CTextRunPool::TakeFromNewChunk(SizeClass& c) {
  if (c.usedInChunk == kChunkBlocks) {
    chunks_.reserve(chunks_.size() + 1);  // before the chunk, so a throw leaks nothing
    c.chunk = static_cast<unsigned char*>(::operator new(kChunkBlocks * c.blockBytes));
    chunks_.push_back(c.chunk);
    c.usedInChunk = 0;
  }
  return c.chunk + c.blockBytes * c.usedInChunk++;
}

void CTextRunPool::Give(void* block, size_t bytes) {
  if (block == nullptr) return;
  SizeClass* c = ClassFor(bytes, false);
  if (c == nullptr) {
    ::operator delete(block);
    return;
  }
  std::memcpy(block, &c->free, sizeof c->free);
  c->free = block;
  if (--taken_ == 0 && ownerGone_) delete this;
}
