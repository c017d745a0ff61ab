/*
 * Recycles the memory behind text runs in two ways. Reset and TakeFloats pop blocks from free
 * lists, one list per size, and Release and ReleaseFloats push them back, with bytesKept_ capping
 * the total held. TakeRunBytes cuts blocks off a slab by advancing slabCut_, and falls back to
 * Reset when a block is too large or the slab is full. Release tells the two kinds apart by
 * address, so a buffer's data and capacity must come back as they were handed out.
 */
#include "text/run_buffer_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

#include <dovrel/pdf_result.h>

// The slab goes with the pool even while blocks of it are out, so run buffers must not be used
// after this.
RunBufferPoolTD::~RunBufferPoolTD() { Clear(); }

void* RunBufferPoolTD::NextKept(const void* block) {
  void* next = nullptr;
  std::memcpy(&next, block, sizeof next);
  return next;
}

void RunBufferPoolTD::Link(void* block, void* next) { std::memcpy(block, &next, sizeof next); }

void RunBufferPoolTD::HandOut(ByteBufferTD* buffer, uint8_t* block, int64_t size) {
  // Clearing also wipes the free-list link that a kept block carried in its first bytes.
  std::memset(block, 0, static_cast<size_t>(size));
  buffer->data = block;
  buffer->capacity = static_cast<int32_t>(size);
  buffer->length = 0;
  buffer->position = 0;
}

void RunBufferPoolTD::Clear() {
  for (void*& head : kept_) {
    while (head != nullptr) {
      // The link lies inside the block, so it is read before the block is freed.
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
  // With blocks still out, the slab and its cut stay, because buffers point into it.
  if (slabBlocksOut_ == 0) {
    slab_.reset();
    slabCut_ = 0;
  }
}

bool RunBufferPoolTD::InSlab(const void* block) const {
  // Blocks out lie before the slab's cut end.
  if (slabBlocksOut_ == 0 || block == nullptr) return false;
  const auto* p = static_cast<const uint8_t*>(block);
  // std::less gives a total order even for pointers into unrelated allocations, where a plain < is
  // unspecified.
  return std::less_equal<const uint8_t*>()(slab_.get(), p) && std::less<const uint8_t*>()(p, slab_.get() + slabCut_);
}

void RunBufferPoolTD::ReturnToSlab(const uint8_t* block, size_t size) {
  if (--slabBlocksOut_ == 0) {
    slabCut_ = 0;
    return;
  }
  // The block cut last (a text array read and dropped at once) is cut again.
  const auto at = static_cast<size_t>(block - slab_.get());
  // With blocks at 0 to 32 and 32 to 96, returning the second moves the cut from 96 to 32;
  // returning the first leaves it at 96 until the count reaches 0.
  if (at + size == slabCut_) slabCut_ = at;
}

Status RunBufferPoolTD::TakeRunBytes(ByteBufferTD* buffer, int32_t n) {
  if (buffer->data != nullptr) {
    // ResetByteBuffer keeps such a block and clears it in place.
    if (n <= 0 || buffer->capacity > n) return ResetByteBuffer(buffer, n);
    Release(buffer);
  }
  if (n <= 0 || buffer->capacity != 0) return Reset(buffer, n);
  // Rounds to the next multiple of 32 strictly above n: 31 gives 32, but 32 gives 64, so a byte
  // past n is there for a terminator.
  const int64_t size = (static_cast<int64_t>(n) / kStep + 1) * kStep;
  if (size > kLargestKept || static_cast<size_t>(size) > kSlabBytes - slabCut_) return Reset(buffer, n);
  if (slab_ == nullptr) {
    // Not value-initialised: each block is cleared as it is cut.
    slab_.reset(new (std::nothrow) uint8_t[kSlabBytes]);
    if (slab_ == nullptr) return Reset(buffer, n);
  }
  uint8_t* block = slab_.get() + slabCut_;
  slabCut_ += static_cast<size_t>(size);
  ++slabBlocksOut_;
  HandOut(buffer, block, size);
  return Status::kOk;
}

Status RunBufferPoolTD::AppendRunBytes(ByteBufferTD* buffer, const void* source, int32_t n) {
  // AppendByteBuffer grows the block only when n reaches past its end.
  if (n <= 0 || static_cast<int64_t>(n) < static_cast<int64_t>(buffer->capacity) - buffer->position ||
      !InSlab(buffer->data)) {
    return AppendByteBuffer(buffer, source, n);
  }
  // What the slab block held up to the position, then the bytes, in a
  // malloc block (the source may lie in the old block: that goes last).
  ByteBufferTD moved{};
  // The clamp keeps the copy inside the old block whatever the position says.
  const int32_t keep = std::clamp(buffer->position, 0, buffer->capacity);
  if (!Ok(AppendByteBuffer(&moved, buffer->data, keep)) || !Ok(AppendByteBuffer(&moved, source, n))) {
    // On failure the run's buffer is untouched and still owns its slab block.
    FreeByteBuffer(&moved);
    return Status::kNoMemory;
  }
  Release(buffer);
  *buffer = moved;
  return Status::kOk;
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
  // A negative count would turn into a huge size_t below.
  if (count < 0) return nullptr;
  return static_cast<float*>(std::malloc(static_cast<size_t>(count) * sizeof(float)));
}

void RunBufferPoolTD::ReleaseFloats(float* block, int32_t count) {
  if (block == nullptr) return;
  const size_t size = static_cast<size_t>(count) * sizeof(float);
  // The count test comes first, since size is meaningless for a negative count.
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
    // Filed under count, so a block that is really larger is later handed out as one of count
    // floats.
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
  // A reference to the list head, so the assignment below unlinks the block; n = 100 gives size
  // 128 and list 3.
  void*& head = kept_[size / kStep - 1];
  uint8_t* block = nullptr;
  if (head != nullptr) {
    block = static_cast<uint8_t*>(head);
    // Must come before HandOut, which clears the link.
    head = NextKept(head);
    bytesKept_ -= static_cast<size_t>(size);
  } else {
    // Not calloc: it never takes a block from malloc's per-thread cache of
    // recently freed ones, and these small blocks are cleared below anyway.
    block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (block == nullptr) return Status::kNoMemory;
  }
  HandOut(buffer, block, size);
  return Status::kOk;
}

void RunBufferPoolTD::Release(ByteBufferTD* buffer) {
  // Tested first: a slab block's capacity would also pass the size test below, and the block would
  // end up in free.
  if (InSlab(buffer->data)) {
    ReturnToSlab(buffer->data, static_cast<size_t>(buffer->capacity));
    *buffer = ByteBufferTD{};
    return;
  }
  const int64_t size = buffer->capacity;
  // Only exact multiples of 32 up to 4096 have a list; a block grown to another capacity is freed.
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
