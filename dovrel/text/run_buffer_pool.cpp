#include "text/run_buffer_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <dovrel/pdf_result.h>

RunBufferPoolTD::~RunBufferPoolTD() { Clear(); }

void* RunBufferPoolTD::NextKept(const void* block) {
  void* next = nullptr;
  std::memcpy(&next, block, sizeof next);
  return next;
}

void RunBufferPoolTD::Link(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

void RunBufferPoolTD::Clear() {
  for (void*& head : kept_) {
    while (head != nullptr) {
      void* next = NextKept(head);
      std::free(head);
      head = next;
    }
  }
  for (void*& head : keptFloats_) {
    while (head != nullptr) {
      void* next = NextKept(head);
      std::free(head);
      head = next;
    }
  }
  for (float* block : keptSingleFloats_) std::free(block);
  keptSingleFloats_.clear();
  bytesKept_ = 0;
}

float* RunBufferPoolTD::TakeFloats(int32_t count) {
  if (count == 1 && !keptSingleFloats_.empty()) {
    float* block = keptSingleFloats_.back();
    keptSingleFloats_.pop_back();
    bytesKept_ -= sizeof(float);
    return block;
  }
  if (count > 1 && count <= kMostFloatsKept && keptFloats_[count - 1] != nullptr) {
    void* block = keptFloats_[count - 1];
    keptFloats_[count - 1] = NextKept(block);
    bytesKept_ -= static_cast<size_t>(count) * sizeof(float);
    return static_cast<float*>(block);
  }
  if (count < 0) return nullptr;
  return static_cast<float*>(std::malloc(static_cast<size_t>(count) * sizeof(float)));
}

void RunBufferPoolTD::ReleaseFloats(float* block, int32_t count) {
  if (block == nullptr) return;
  const size_t size = static_cast<size_t>(count) * sizeof(float);
  if (count <= 0 || count > kMostFloatsKept || bytesKept_ + size > kMostBytesKept) {
    std::free(block);
    return;
  }
  if (count == 1) {
    try {
      keptSingleFloats_.push_back(block);
    } catch (const std::bad_alloc&) {
      std::free(block);
      return;
    }
  } else {
    Link(block, keptFloats_[count - 1]);
    keptFloats_[count - 1] = block;
  }
  bytesKept_ += size;
}

Status RunBufferPoolTD::Reset(ByteBufferTD* buffer, int32_t n) {
  // ResetByteBuffer fails only for want of memory.
  auto plain = [&] { return ResetByteBuffer(buffer, n); };
  if (buffer->data != nullptr || buffer->capacity != 0 || n <= 0) return plain();
  const int64_t size = (static_cast<int64_t>(n) / kStep + 1) * kStep;
  if (size > kLargestKept) return plain();
  void*& head = kept_[size / kStep - 1];
  uint8_t* block = nullptr;
  if (head != nullptr) {
    block = static_cast<uint8_t*>(head);
    head = NextKept(head);
    bytesKept_ -= static_cast<size_t>(size);
  } else {
    // Not calloc: it never takes a block from malloc's per-thread cache of
    // recently freed ones, and these small blocks are cleared below anyway.
    block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (block == nullptr) return Status::kNoMemory;
  }
  std::memset(block, 0, static_cast<size_t>(size));
  buffer->data = block;
  buffer->capacity = static_cast<int32_t>(size);
  buffer->length = 0;
  buffer->position = 0;
  return Status::kOk;
}

void RunBufferPoolTD::Release(ByteBufferTD* buffer) {
  const int64_t size = buffer->capacity;
  const bool keep = buffer->data != nullptr && size >= kStep && size <= kLargestKept && size % kStep == 0 &&
                    bytesKept_ + static_cast<size_t>(size) <= kMostBytesKept;
  if (!keep) {
    FreeByteBuffer(buffer);
    return;
  }
  void*& head = kept_[size / kStep - 1];
  Link(buffer->data, head);
  head = buffer->data;
  bytesKept_ += static_cast<size_t>(size);
  *buffer = ByteBufferTD{};
}
