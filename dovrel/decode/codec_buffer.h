#pragma once
// The codecs' own growable byte buffer, the block helpers and the output
// limit that bounds every decompressing codec.

#include <cstdint>

#include "decode/decode_bounds.h"

class CMemoryStream;

// Growable byte buffer of the codecs. position <= length <= capacity. An
// append writes at the position and sets position and length to its end, so
// appending after a rewind overwrites and cuts the data. The block is
// allocated with calloc/realloc and released with free, like ByteBufferTD's,
// so the object layer may move the four values across without copying bytes.
struct CodecBufferTD {
  int32_t capacity = 0;  // bytes allocated in data
  int32_t position = 0;  // read cursor for readers, write cursor for appends
  int32_t length = 0;    // bytes of valid data
  uint8_t* data = nullptr;
};

// Sets the limit (values below 1 restore the default); answers the old one.
int32_t SetCodecOutputLimit(int32_t limit);
int32_t GetCodecOutputLimit();

// Entries used by the object layer.
void InitCodecBuffer(CodecBufferTD* buffer);                          // empty, no block
int AppendCodecData(CodecBufferTD* buffer, const void* bytes, int32_t n);  // AppendToCodecBuffer
void FreeCodecBuffer(CodecBufferTD* buffer);                          // ReleaseCodecBuffer

// A zero-filled block of size bytes, position and length 0; size <= 0 gives
// the empty buffer. 0 or 2.
int InitCodecBufferSized(CodecBufferTD* buffer, int32_t size);
// Frees the block and zeroes all four fields.
void ReleaseCodecBuffer(CodecBufferTD* buffer);
// Position 0; mode 1 also sets the length to 0.
void RewindCodecBuffer(CodecBufferTD* buffer, int mode);
// Copies min(n, length - position) bytes from the position and advances it;
// answers the count.
int32_t ReadCodecBuffer(CodecBufferTD* buffer, void* destination, int32_t n);
// Appends n bytes at the position; n <= 0 does nothing. 0, or 2 when the
// block cannot grow (the buffer is then empty, without a block).
int AppendToCodecBuffer(CodecBufferTD* buffer, const void* source, int32_t n);
// Appends the stream's bytes from its read position to its end. 0 or 2.
int AppendMemStreamToCodecBuffer(CodecBufferTD* buffer, CMemoryStream* stream);
// Moves the block to exactly capacity bytes (not below the length; the bytes
// past the old capacity are not cleared), for codecs that write into the
// block directly. 0, or 2 with the buffer unchanged.
int ResizeCodecBlock(CodecBufferTD* buffer, int32_t capacity);

// A zero-filled block of size bytes (calloc); 0, or 2 with *block null.
int AllocCodecBlock(uint8_t** block, int32_t size);
// Frees *block when it is not null and sets it to null.
void FreeAndNull(void** block);
template <typename T>
inline void FreeAndNull(T** block) {
  void* p = *block;
  FreeAndNull(&p);
  *block = nullptr;
}
