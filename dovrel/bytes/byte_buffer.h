#pragma once
// Growable byte buffer and the small array and byte-order helpers that the
// readers share. Results are Status::kOk, or Status::kNoMemory when memory
// runs out.

#include <cstddef>
#include <cstdint>

#include "bytes/status.h"

// Owns one growable byte array. All-zero is the empty buffer; the holder
// frees it with FreeByteBuffer.
struct ByteBufferTD {
  int32_t length = 0;    // valid bytes
  int32_t capacity = 0;  // bytes allocated in data
  int32_t position = 0;  // where the next append writes and the next byte is read
  uint8_t* data = nullptr;
};

// A byte buffer owned by one scope: freed on every way out unless its bytes
// are handed on with Release.
class OwnedByteBuffer {
 public:
  OwnedByteBuffer() = default;
  ~OwnedByteBuffer();
  // Takes the bytes of a buffer filled elsewhere (zeroing it).
  explicit OwnedByteBuffer(ByteBufferTD* taken);
  OwnedByteBuffer(const OwnedByteBuffer&) = delete;
  OwnedByteBuffer& operator=(const OwnedByteBuffer&) = delete;
  OwnedByteBuffer(OwnedByteBuffer&& other) noexcept;
  OwnedByteBuffer& operator=(OwnedByteBuffer&& other) noexcept;

  ByteBufferTD* get() { return &buffer_; }
  const ByteBufferTD* get() const { return &buffer_; }
  ByteBufferTD* operator->() { return &buffer_; }
  const ByteBufferTD* operator->() const { return &buffer_; }
  // The bytes go to the caller, who frees them; the guard is empty after.
  ByteBufferTD Release();
  // Frees the bytes now; the guard is empty after.
  void Reset();

 private:
  ByteBufferTD buffer_{};
};

[[nodiscard]] Status AllocZeroed(void** out, size_t size);
// Makes room for element `index` in an array of `count` elements (capacity):
// afterwards *count > index. Grows by at least `minGrowth`, new elements
// zeroed.
[[nodiscard]] Status GrowArray(void** array, int32_t index, int32_t* count, size_t elementSize, int32_t minGrowth);
[[nodiscard]] Status ResetByteBuffer(ByteBufferTD* buffer, int32_t n);
// n zero bytes (length and position n), in the buffer's own block when it
// holds them: a block reused this way is in memory already, and its bytes
// past n are not cleared. A new block is zero throughout. One pass, where
// ResetByteBuffer and a memset write a new block twice.
[[nodiscard]] Status ZeroByteBuffer(ByteBufferTD* buffer, int32_t n);
[[nodiscard]] Status AppendByteBuffer(ByteBufferTD* buffer, const void* source, int32_t n);
void FreeByteBuffer(ByteBufferTD* buffer);
// Moves from's bytes into *to, whose own bytes are freed; *to is read to its
// end and from is empty after.
void HandOverByteBuffer(ByteBufferTD* from, ByteBufferTD* to);
ByteBufferTD* SwapByteBuffers(ByteBufferTD* a, ByteBufferTD* b);
ByteBufferTD* RewindByteBuffer(ByteBufferTD* buffer, int clear);
// The next byte (0..255), or -1 at the end.
int GetByteBufferByte(ByteBufferTD* buffer);
uint32_t GetUInt32LE(const uint8_t* p);
void PutUInt32LE(uint32_t value, uint8_t* p);
