#pragma once
// Blocks of a page's text runs (their byte buffers and glyph end positions),
// kept for the next page's runs. A page makes and frees thousands of small
// run blocks; handed back to malloc one by one at page end they cost more
// than the work on the text itself, and the next large free sweeps them all
// again. The blocks stay ordinary malloc blocks, so one taken here may still
// be grown or freed as any other.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bytes/byte_buffer.h"

#include "bytes/status.h"

class RunBufferPoolTD {
 public:
  RunBufferPoolTD() = default;
  ~RunBufferPoolTD();
  RunBufferPoolTD(const RunBufferPoolTD&) = delete;
  RunBufferPoolTD& operator=(const RunBufferPoolTD&) = delete;

  // ResetByteBuffer(buffer, n): the same capacity and zeroed bytes; an
  // empty buffer takes a kept block of that capacity when there is one.
  // kNoMemory when no block can be had.
  [[nodiscard]] Status Reset(ByteBufferTD* buffer, int32_t n);
  // Frees the buffer (all-zero after), keeping its block when it is of a
  // kept size.
  void Release(ByteBufferTD* buffer);
  // Every kept block back to malloc.
  void Clear();

  // A block of count floats, its contents undefined as malloc's are; null
  // when memory runs out.
  [[nodiscard]] float* TakeFloats(int32_t count);
  // Frees a block of at least count floats, keeping it when count is a kept size.
  void ReleaseFloats(float* block, int32_t count);

 private:
  static constexpr int64_t kStep = 32;             // ResetByteBuffer's rounding
  static constexpr int64_t kLargestKept = 4096;    // bigger blocks go back to malloc
  static constexpr size_t kMostBytesKept = 8u << 20;

  static constexpr int32_t kMostFloatsKept = 256;  // in one block

  // A kept block holds the link to the next kept block of its size in its
  // first bytes: keeping a block allocates nothing, and only the blocks
  // themselves are freed at the end. A block of one float is too small for
  // a link and is kept in a list of its own.
  static void* NextKept(const void* block);
  static void Link(void* block, void* next);

  void* kept_[kLargestKept / kStep] = {};          // by capacity / kStep - 1
  void* keptFloats_[kMostFloatsKept] = {};         // by count - 1; [0] unused
  std::vector<float*> keptSingleFloats_;
  size_t bytesKept_ = 0;
};
