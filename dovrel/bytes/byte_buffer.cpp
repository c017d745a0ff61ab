#include "bytes/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// First allocation for n bytes: the next multiple of 32 above n. 0 when the
// size does not fit a 32-bit count.
int64_t FirstAllocationSize(int64_t n) {
  int64_t size = (n / 32 + 1) * 32;
  return size > INT32_MAX ? 0 : size;
}

// Growth for an append that needs `need` bytes: the next multiple of 1,024
// above it (linear, not doubled). 0 when it does not fit a 32-bit count.
int64_t GrowthSize(int64_t need) {
  int64_t size = (need / 1024 + 1) * 1024;
  return size > INT32_MAX ? 0 : size;
}

bool PointsInto(const void* p, const uint8_t* block, int64_t size) {
  if (block == nullptr || size <= 0) return false;
  std::less_equal<const void*> le;
  std::less<const void*> lt;
  return le(block, p) && lt(p, block + size);
}

// Zeroes block[from, to) except [keepFrom, keepTo), which is about to be written.
void ClearAround(uint8_t* block, int64_t from, int64_t to, int64_t keepFrom, int64_t keepTo) {
  const int64_t firstEnd = keepFrom < to ? keepFrom : to;
  if (from < firstEnd) memset(block + from, 0, static_cast<size_t>(firstEnd - from));
  const int64_t secondStart = keepTo > from ? keepTo : from;
  if (secondStart < to) memset(block + secondStart, 0, static_cast<size_t>(to - secondStart));
}

}  // namespace

Status AllocZeroed(void** out, size_t size) {
  // calloc(0) may answer null; a zero-size request still gets a real block.
  *out = calloc(size == 0 ? 1 : size, 1);
  return *out == nullptr ? Status::kNoMemory : Status::kOk;
}

OwnedByteBuffer::~OwnedByteBuffer() { FreeByteBuffer(&buffer_); }

OwnedByteBuffer::OwnedByteBuffer(ByteBufferTD* taken) : buffer_(*taken) { *taken = ByteBufferTD{}; }

OwnedByteBuffer::OwnedByteBuffer(OwnedByteBuffer&& other) noexcept : buffer_(other.Release()) {}

OwnedByteBuffer& OwnedByteBuffer::operator=(OwnedByteBuffer&& other) noexcept {
  if (this != &other) {
    Reset();
    buffer_ = other.Release();
  }
  return *this;
}

void OwnedByteBuffer::Reset() { FreeByteBuffer(&buffer_); }

ByteBufferTD OwnedByteBuffer::Release() {
  const ByteBufferTD held = buffer_;
  buffer_ = ByteBufferTD{};
  return held;
}

Status GrowArray(void** array, int32_t index, int32_t* count, size_t elementSize, int32_t minGrowth) {
  int64_t have = *count;
  if (index < have) return Status::kOk;
  if (have < 0) return Status::kNoMemory;
  // Element `index` must fit: the array needs index + 1 elements.
  int64_t growth = static_cast<int64_t>(index) + 1 - have;
  if (minGrowth > growth) growth = minGrowth;
  if (growth <= 0) return Status::kOk;
  int64_t newCount = have + growth;
  if (newCount > INT32_MAX) return Status::kNoMemory;
  size_t newBytes = 0;
  size_t oldBytes = static_cast<size_t>(have) * elementSize;  // fits: newBytes bounds it
  if (__builtin_mul_overflow(static_cast<size_t>(newCount), elementSize, &newBytes) || newBytes == 0)
    return Status::kNoMemory;
  void* grown = realloc(*array, newBytes);
  if (grown == nullptr) return Status::kNoMemory;
  memset(static_cast<uint8_t*>(grown) + oldBytes, 0, newBytes - oldBytes);
  *array = grown;
  *count = static_cast<int32_t>(newCount);
  return Status::kOk;
}

Status ResetByteBuffer(ByteBufferTD* buffer, int32_t n) {
  if (n > 0 && buffer->capacity <= n) {
    const int64_t size = FirstAllocationSize(n);
    if (size == 0) return Status::kNoMemory;
    // Nothing of the old block survives a reset: a fresh zeroed block spares
    // copying the old bytes only to clear them, and a large one comes zeroed
    // from the system without being written at all.
    void* block = calloc(static_cast<size_t>(size), 1);
    if (block == nullptr) return Status::kNoMemory;
    free(buffer->data);
    buffer->data = static_cast<uint8_t*>(block);
    buffer->capacity = static_cast<int32_t>(size);
  } else if (buffer->data != nullptr && buffer->length > 0) {
    // Only the bytes in use are cleared, as before a reset that keeps the block.
    const int32_t used = buffer->length < buffer->capacity ? buffer->length : buffer->capacity;
    memset(buffer->data, 0, static_cast<size_t>(used));
  }
  buffer->position = 0;
  buffer->length = 0;
  return Status::kOk;
}

Status ZeroByteBuffer(ByteBufferTD* buffer, int32_t n) {
  if (n < 0) return Status::kNoMemory;
  int64_t cleared = n;
  if (n > buffer->capacity || buffer->data == nullptr) {
    const int64_t size = FirstAllocationSize(n);
    if (size == 0) return Status::kNoMemory;
    void* block = realloc(buffer->data, static_cast<size_t>(size));
    if (block == nullptr) return Status::kNoMemory;
    buffer->data = static_cast<uint8_t*>(block);
    buffer->capacity = static_cast<int32_t>(size);
    cleared = size;  // a new block is zero throughout, as a first allocation is
  }
  memset(buffer->data, 0, static_cast<size_t>(cleared));
  buffer->position = buffer->length = n;
  return Status::kOk;
}

Status AppendByteBuffer(ByteBufferTD* buffer, const void* source, int32_t n) {
  if (n <= 0) return Status::kOk;
  // The source may lie inside the buffer itself; keep it as an offset so
  // that a moving realloc does not leave it dangling.
  bool inside = PointsInto(source, buffer->data, buffer->capacity);
  ptrdiff_t sourceOffset = inside ? static_cast<const uint8_t*>(source) - buffer->data : 0;

  // New bytes of the block are zero, except those the append writes at once:
  // clearing them first would write every page twice.
  const int64_t end = static_cast<int64_t>(buffer->position) + n;
  // A source inside the block may reach past it: then every new byte is cleared.
  const int64_t keepFrom = inside ? end : buffer->position;
  if (buffer->capacity == 0 && buffer->data == nullptr) {
    int64_t size = FirstAllocationSize(n);
    if (size == 0) return Status::kNoMemory;
    void* block = malloc(static_cast<size_t>(size));
    if (block == nullptr) return Status::kNoMemory;
    ClearAround(static_cast<uint8_t*>(block), 0, size, keepFrom, end);
    buffer->data = static_cast<uint8_t*>(block);
    buffer->capacity = static_cast<int32_t>(size);
  }
  // Also covers a position already beyond the allocation.
  if (static_cast<int64_t>(n) >= static_cast<int64_t>(buffer->capacity) - buffer->position) {
    int64_t size = GrowthSize(end);
    if (size == 0) return Status::kNoMemory;
    void* block = realloc(buffer->data, static_cast<size_t>(size));
    if (block == nullptr) return Status::kNoMemory;
    uint8_t* grown = static_cast<uint8_t*>(block);
    int32_t oldCapacity = buffer->capacity < 0 ? 0 : buffer->capacity;
    ClearAround(grown, oldCapacity, size, keepFrom, end);
    buffer->data = grown;
    buffer->capacity = static_cast<int32_t>(size);
  }
  const void* from = inside ? buffer->data + sourceOffset : source;
  memmove(buffer->data + buffer->position, from, static_cast<size_t>(n));
  buffer->position += n;
  buffer->length = buffer->position;
  return Status::kOk;
}

void FreeByteBuffer(ByteBufferTD* buffer) {
  free(buffer->data);
  buffer->data = nullptr;
  buffer->length = 0;
  buffer->capacity = 0;
  buffer->position = 0;
}

void HandOverByteBuffer(ByteBufferTD* from, ByteBufferTD* to) {
  if (from == to) return;
  FreeByteBuffer(to);
  *to = *from;
  to->position = to->length;
  *from = ByteBufferTD{};
}

ByteBufferTD* SwapByteBuffers(ByteBufferTD* a, ByteBufferTD* b) {
  ByteBufferTD held = *a;
  *a = *b;
  *b = held;
  return a;
}

ByteBufferTD* RewindByteBuffer(ByteBufferTD* buffer, int clear) {
  buffer->position = 0;
  if (clear != 0) buffer->length = 0;
  return buffer;
}

int GetByteBufferByte(ByteBufferTD* buffer) {
  // A cursor moved beyond the valid bytes by its holder reads as the end.
  if (buffer->position >= buffer->length || buffer->position < 0 ||
      buffer->position >= buffer->capacity || buffer->data == nullptr)
    return -1;
  return buffer->data[buffer->position++];
}

uint32_t GetUInt32LE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void PutUInt32LE(uint32_t value, uint8_t* p) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
  p[3] = static_cast<uint8_t>(value >> 24);
}
