/*
 * Keeps the bytes that codecs read and write in one growable block, with a cursor that serves both
 * reading and appending. Both append functions first call ReserveCodecBuffer, which allocates or
 * enlarges the block, then copy at the position and move position and length together. A failed
 * reservation frees the block and empties the buffer, whereas ResizeCodecBlock leaves it untouched
 * on failure. The output limit is one atomic value shared by the whole process; appends do not
 * check it, so codecs have to ask for it themselves.
 */
#include "decode/codec_buffer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "bytes/memory_stream.h"
#include "decode/codec_dispatch.h"

namespace {

std::atomic<int32_t> g_outputLimit{kCodecDefaultOutputLimit};

// Capacity, position and length are int32_t, so no block may be larger than they can count.
constexpr int64_t kMaxBlock = INT32_MAX;

// A failed growth leaves a buffer that is empty but safe to use again.
int DropBlock(CodecBufferTD* buffer) {
  std::free(buffer->data);
  buffer->data = nullptr;
  buffer->capacity = buffer->position = buffer->length = 0;
  return CODEC_ERR_MEMORY;
}

// Makes room for n bytes at the position. stepUnit is the growth granule
// (5,120 for plain appends, 1,024 for memory-stream appends).
int ReserveCodecBuffer(CodecBufferTD* buffer, int32_t n, int64_t stepUnit) {
  // Added in 64 bits, because position + n can pass INT32_MAX.
  const int64_t need = static_cast<int64_t>(buffer->position) + n;
  if (need > kMaxBlock) return DropBlock(buffer);
  if (buffer->capacity == 0 && buffer->data == nullptr) {
    // The first block is sized from n alone, which relies on the position being 0 while there is
    // no block. 31 bytes get 32, 32 bytes get 64.
    int64_t size = (static_cast<int64_t>(n) / 32 + 1) * 32;
    if (size > kMaxBlock) size = kMaxBlock;
    auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
    if (block == nullptr) return DropBlock(buffer);
    buffer->data = block;
    buffer->capacity = static_cast<int32_t>(size);
    return CODEC_OK;
  }
  // The comparison is strict, so an exact fit grows too: with capacity 100 and position 60, 39
  // bytes fit and 40 reallocate.
  if (n < static_cast<int64_t>(buffer->capacity) - buffer->position) return CODEC_OK;
  // For a need of 3000 bytes, a stepUnit of 5120 gives 15360 and one of 1024 gives 3072, so plain
  // appends reserve far ahead.
  int64_t size = (need / 1024 + 1) * stepUnit;
  if (size > kMaxBlock) size = kMaxBlock;  // still >= need
  auto* block = static_cast<uint8_t*>(std::realloc(buffer->data, static_cast<size_t>(size)));
  // A failed realloc keeps the old block allocated, so DropBlock still has to free it.
  if (block == nullptr) return DropBlock(buffer);
  buffer->data = block;
  buffer->capacity = static_cast<int32_t>(size);
  return CODEC_OK;
}

}  // namespace

int32_t SetCodecOutputLimit(int32_t limit) {
  if (limit < 1) limit = kCodecDefaultOutputLimit;
  return g_outputLimit.exchange(limit);
}

int32_t GetCodecOutputLimit() { return g_outputLimit.load(); }

// Overwrites the pointer without freeing it; a buffer that already owns a block goes through
// ReleaseCodecBuffer instead.
void InitCodecBuffer(CodecBufferTD* buffer) {
  buffer->capacity = buffer->position = buffer->length = 0;
  buffer->data = nullptr;
}

int AppendCodecData(CodecBufferTD* buffer, const void* bytes, int32_t n) {
  return AppendToCodecBuffer(buffer, bytes, n);
}

void FreeCodecBuffer(CodecBufferTD* buffer) { ReleaseCodecBuffer(buffer); }

int InitCodecBufferSized(CodecBufferTD* buffer, int32_t size) {
  InitCodecBuffer(buffer);
  if (size <= 0) return CODEC_OK;
  auto* block = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size), 1));
  if (block == nullptr) return CODEC_ERR_MEMORY;
  buffer->data = block;
  buffer->capacity = size;
  return CODEC_OK;
}

void ReleaseCodecBuffer(CodecBufferTD* buffer) {
  if (buffer == nullptr) return;
  std::free(buffer->data);
  InitCodecBuffer(buffer);
}

void RewindCodecBuffer(CodecBufferTD* buffer, int mode) {
  buffer->position = 0;
  if (mode == 1) buffer->length = 0;
}

int32_t ReadCodecBuffer(CodecBufferTD* buffer, void* destination, int32_t n) {
  if (n <= 0 || buffer->data == nullptr) return 0;
  int32_t left = buffer->length - buffer->position;
  if (left <= 0) return 0;
  if (n > left) n = left;
  std::memcpy(destination, buffer->data + buffer->position, static_cast<size_t>(n));
  buffer->position += n;
  return n;
}

int AppendToCodecBuffer(CodecBufferTD* buffer, const void* source, int32_t n) {
  if (n <= 0) return CODEC_OK;
  int rc = ReserveCodecBuffer(buffer, n, 5120);
  if (rc != CODEC_OK) return rc;
  std::memmove(buffer->data + buffer->position, source, static_cast<size_t>(n));
  buffer->position += n;
  buffer->length = buffer->position;
  return CODEC_OK;
}

int AppendMemStreamToCodecBuffer(CodecBufferTD* buffer, CMemoryStream* stream) {
  if (stream == nullptr) return CODEC_ERR_MEMORY;
  // The size is measured by seeking to the end and back. The read position is restored before end
  // is tested, so that failure does not leave the stream at its end.
  const int32_t start = MemFileTell(stream);
  if (start < 0) return CODEC_ERR_MEMORY;
  MemFileSeek(stream, 0, 2);
  const int32_t end = MemFileTell(stream);
  MemFileSeek(stream, start, 0);
  if (end < 0) return CODEC_ERR_MEMORY;
  const int32_t n = end - start;
  if (n <= 0) return CODEC_OK;
  int rc = ReserveCodecBuffer(buffer, n, 1024);
  if (rc != CODEC_OK) return rc;
  const int32_t got = MemFileRead(buffer->data + buffer->position, 1, n, stream);
  // Position and length have not moved yet, so a short read adds nothing to the valid data.
  if (got != n) return CODEC_ERR_MEMORY;
  buffer->position += n;
  buffer->length = buffer->position;
  return CODEC_OK;
}

int ResizeCodecBlock(CodecBufferTD* buffer, int32_t capacity) {
  // A smaller block would cut off valid data, and realloc to size 0 has no dependable result.
  if (capacity < buffer->length || capacity <= 0) return CODEC_ERR_MEMORY;
  auto* block = static_cast<uint8_t*>(std::realloc(buffer->data, static_cast<size_t>(capacity)));
  if (block == nullptr) return CODEC_ERR_MEMORY;
  buffer->data = block;
  buffer->capacity = capacity;
  return CODEC_OK;
}

int AllocCodecBlock(uint8_t** block, int32_t size) {
  *block = nullptr;
  if (size < 0) return CODEC_ERR_MEMORY;
  *block = static_cast<uint8_t*>(std::calloc(size > 0 ? static_cast<size_t>(size) : 1, 1));
  return *block != nullptr ? CODEC_OK : CODEC_ERR_MEMORY;
}

void FreeAndNull(void** block) {
  if (block == nullptr || *block == nullptr) return;
  std::free(*block);
  *block = nullptr;
}
