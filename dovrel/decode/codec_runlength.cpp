/*
 * Packs and unpacks byte runs, with a chunk writer between the loops and the output buffer. Each
 * length byte selects a literal stretch, a repeated byte or the end. Both directions must flush
 * the writer on success, since its last chunk is otherwise lost.
 */
#include "decode/codec_runlength.h"

#include <algorithm>

#include "decode/codec_writer.h"

int DecodeRunLengthData(CodecBufferTD* input, CodecBufferTD* output, int32_t most) {
  return DecodeRunLength(input->data, input->length, output, most);
}

int DecodeRunLength(const uint8_t* bytes, int32_t length, CodecBufferTD* output, int32_t most) {
  const int64_t limit = GetCodecOutputLimit();
  // A most above the output limit is ignored, so oversized output fails in the writer instead of
  // ending early with success.
  const bool stops = most > 0 && most <= limit;
  CCodecChunkWriter out(output, limit);
  int64_t made = 0;
  int32_t i = 0;
  while (i < length && !(stops && made >= most)) {
    const int l = bytes[i++];
    if (l == 128) break;
    int rc = CODEC_OK;
    if (l < 128) {
      // Copy only what the input still holds.
      int32_t n = l + 1;
      if (n > length - i) n = length - i;
      const int32_t taken = stops ? static_cast<int32_t>(std::min<int64_t>(n, most - made)) : n;
      rc = out.Put(bytes + i, taken);
      made += taken;
      i += n;
    } else {
      // A run code with no byte after it ends decoding without an error.
      if (i >= length) break;
      // Code 255 repeats the next byte 2 times, code 129 repeats it 128 times.
      const int64_t n = stops ? std::min<int64_t>(257 - l, most - made) : 257 - l;
      rc = out.Repeat(bytes[i++], n);
      made += n;
    }
    if (rc != CODEC_OK) return rc;
  }
  return out.Flush();
}

int EncodeRunLengthData(CodecBufferTD* input, CodecBufferTD* output) {
  RewindCodecBuffer(output, 1);
  return EncodeRunLength(input->data, input->length, output);
}

// Appends to what output already holds. Input 5 7 7 becomes 0 5 255 7 128.
int EncodeRunLength(const uint8_t* bytes, int32_t length, CodecBufferTD* output) {
  CCodecChunkWriter out(output);
  int32_t i = 0;
  int rc = CODEC_OK;
  while (i < length && rc == CODEC_OK) {
    if (i + 1 < length && bytes[i] == bytes[i + 1]) {
      int32_t n = 2;
      while (n < 128 && i + n < length && bytes[i + n] == bytes[i]) ++n;
      // n stays within 2 to 128, so the code lies in 129 to 255 and cannot collide with the end
      // marker.
      const uint8_t run[2] = {static_cast<uint8_t>(257 - n), bytes[i]};
      rc = out.Put(run, 2);
      i += n;
    } else {
      // A literal stretch ends where a byte equals the next one.
      int32_t n = 1;
      while (n < 128 && i + n < length && !(i + n + 1 < length && bytes[i + n] == bytes[i + n + 1])) ++n;
      rc = out.Put(static_cast<uint8_t>(n - 1));
      if (rc == CODEC_OK) rc = out.Put(bytes + i, n);
      i += n;
    }
  }
  // Empty input also gets the marker, as its only byte.
  if (rc == CODEC_OK) rc = out.Put(128);
  if (rc != CODEC_OK) return rc;
  return out.Flush();
}
