#pragma once
// Byte blocks of a page's text runs, kept for the next page's runs. A page
// makes and frees thousands of small run buffers; handed back to malloc one
// by one at page end they cost more than the work on the text itself, and
// the next large free sweeps them all again. The blocks stay ordinary malloc
// blocks, so a buffer taken here may still be grown or freed as any other.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bytes/byte_buffer.h"

class RunBufferPoolTD {
 public:
  RunBufferPoolTD() = default;
  ~RunBufferPoolTD();
  RunBufferPoolTD(const RunBufferPoolTD&) = delete;
  RunBufferPoolTD& operator=(const RunBufferPoolTD&) = delete;

  // ResetByteBuffer(buffer, n): the same capacity and zeroed bytes; an
  // empty buffer takes a kept block of that capacity when there is one.
  [[nodiscard]] int Reset(ByteBufferTD* buffer, int32_t n);
  // FreeByteBuffer(buffer), keeping the block when it is of a kept size.
  void Release(ByteBufferTD* buffer);
  // Every kept block back to malloc.
  void Clear();

 private:
  static constexpr int64_t kStep = 32;             // ResetByteBuffer's rounding
  static constexpr int64_t kLargestKept = 4096;    // bigger blocks go back to malloc
  static constexpr size_t kMostBytesKept = 8u << 20;

  std::vector<uint8_t*> kept_[kLargestKept / kStep];  // by capacity / kStep - 1
  size_t bytesKept_ = 0;
};
