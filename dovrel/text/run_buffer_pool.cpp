#include "text/run_buffer_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <dovrel/pdf_result.h>

RunBufferPoolTD::~RunBufferPoolTD() { Clear(); }

void RunBufferPoolTD::Clear() {
  for (std::vector<uint8_t*>& blocks : kept_) {
    for (uint8_t* block : blocks) std::free(block);
    blocks.clear();
  }
  for (std::vector<float*>& blocks : keptFloats_) {
    for (float* block : blocks) std::free(block);
    blocks.clear();
  }
  bytesKept_ = 0;
}

float* RunBufferPoolTD::TakeFloats(int32_t count) {
  if (count > 0 && count <= kMostFloatsKept) {
    std::vector<float*>& blocks = keptFloats_[count - 1];
    if (!blocks.empty()) {
      float* block = blocks.back();
      blocks.pop_back();
      bytesKept_ -= static_cast<size_t>(count) * sizeof(float);
      return block;
    }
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
  try {
    keptFloats_[count - 1].push_back(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    return;
  }
  bytesKept_ += size;
}

int RunBufferPoolTD::Reset(ByteBufferTD* buffer, int32_t n) {
  if (buffer->data != nullptr || buffer->capacity != 0 || n <= 0) return ResetByteBuffer(buffer, n);
  const int64_t size = (static_cast<int64_t>(n) / kStep + 1) * kStep;
  if (size > kLargestKept) return ResetByteBuffer(buffer, n);
  std::vector<uint8_t*>& blocks = kept_[size / kStep - 1];
  uint8_t* block = nullptr;
  if (!blocks.empty()) {
    block = blocks.back();
    blocks.pop_back();
    bytesKept_ -= static_cast<size_t>(size);
  } else {
    // Not calloc: it never takes a block from malloc's per-thread cache of
    // recently freed ones, and these small blocks are cleared below anyway.
    block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (block == nullptr) return PDF_ERR_NOMEMORY;
  }
  std::memset(block, 0, static_cast<size_t>(size));
  buffer->data = block;
  buffer->capacity = static_cast<int32_t>(size);
  buffer->length = 0;
  buffer->position = 0;
  return PDF_OK;
}

void RunBufferPoolTD::Release(ByteBufferTD* buffer) {
  const int64_t size = buffer->capacity;
  const bool keep = buffer->data != nullptr && size >= kStep && size <= kLargestKept && size % kStep == 0 &&
                    bytesKept_ + static_cast<size_t>(size) <= kMostBytesKept;
  if (!keep) {
    FreeByteBuffer(buffer);
    return;
  }
  try {
    kept_[size / kStep - 1].push_back(buffer->data);
  } catch (const std::bad_alloc&) {
    FreeByteBuffer(buffer);
    return;
  }
  bytesKept_ += static_cast<size_t>(size);
  *buffer = ByteBufferTD{};
}
