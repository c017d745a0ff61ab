#pragma once
// Blocks of a page's text runs (their byte buffers and glyph end positions),
// kept for the next page's runs. A page makes and frees thousands of small
// run blocks; handed back to malloc one by one at page end they cost more
// than the work on the text itself, and the next large free sweeps them all
// again. The blocks of Reset and TakeFloats stay ordinary malloc blocks, so
// one taken there may still be grown or freed as any other.
//
// A run's own byte buffers (TakeRunBytes) are cut from one slab instead, in
// order: a page's runs then cost no malloc each, nor a free at the end, and
// the slab is cut again from its start once every block of it is back.
// Such a buffer goes back through Release only, never grown or freed
// directly (AppendRunBytes grows it).

#include <cstddef>
#include <cstdint>
#include <memory>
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
  // Every kept block back to malloc; the slab too when none of its blocks
  // is out.
  void Clear();

  // Reset for a run's own buffer: the same capacity and zeroed bytes, the
  // block cut from the slab when it is small and the slab has room. A
  // buffer that holds a block already keeps it when it is larger than n
  // (cleared as ResetByteBuffer clears it), else gives it back first.
  // kNoMemory when no block can be had.
  [[nodiscard]] Status TakeRunBytes(ByteBufferTD* buffer, int32_t n);
  // AppendByteBuffer for a run's own buffer: a slab block that cannot hold
  // the bytes is swapped for a malloc block holding what it held.
  [[nodiscard]] Status AppendRunBytes(ByteBufferTD* buffer, const void* source, int32_t n);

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
  // The buffer takes block, of size bytes (at most kLargestKept), cleared.
  static void HandOut(ByteBufferTD* buffer, uint8_t* block, int64_t size);

  // The slab is made at its first use and never written but by the blocks
  // cut from it: where the system commits a block this large page by page
  // as it is first written, a small document uses little of it. A page
  // whose runs outgrow it takes malloc blocks for the rest.
  static constexpr size_t kSlabBytes = 8u << 20;
  // Whether block was cut from the slab and is out.
  [[nodiscard]] bool InSlab(const void* block) const;
  // A slab block of size bytes back: the last one cut is cut again at once,
  // and the whole slab when no block is out.
  void ReturnToSlab(const uint8_t* block, size_t size);

  void* kept_[kLargestKept / kStep] = {};          // by capacity / kStep - 1
  void* keptFloats_[kMostFloatsKept] = {};         // by count - 1; [0] unused
  std::vector<float*> keptSingleFloats_;
  size_t bytesKept_ = 0;

  std::unique_ptr<uint8_t[]> slab_;
  size_t slabCut_ = 0;         // bytes cut from the slab's start
  size_t slabBlocksOut_ = 0;
};
