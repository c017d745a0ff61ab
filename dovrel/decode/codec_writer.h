#pragma once
// Collects codec output bytes in a small local chunk and appends them to a
// CodecBufferTD in batches, so that byte-at-a-time codecs do not call the
// buffer's growth for every byte.

#include <cstdint>
#include <cstring>

#include "decode/codec_dispatch.h"

class CCodecChunkWriter {
 public:
  // limit: the most bytes this writer may append in total (output limit).
  explicit CCodecChunkWriter(CodecBufferTD* output, int64_t limit = INT32_MAX)
      : output_(output), limit_(limit) {}

  int Put(uint8_t byte) {
    if (fill_ == sizeof(chunk_)) {
      int rc = Flush();
      if (rc != CODEC_OK) return rc;
    }
    chunk_[fill_++] = byte;
    return CODEC_OK;
  }

  int Put(const uint8_t* bytes, int64_t n) {
    while (n > 0) {
      if (fill_ == sizeof(chunk_)) {
        int rc = Flush();
        if (rc != CODEC_OK) return rc;
      }
      size_t take = sizeof(chunk_) - fill_;
      if (static_cast<int64_t>(take) > n) take = static_cast<size_t>(n);
      std::memcpy(chunk_ + fill_, bytes, take);
      fill_ += take;
      bytes += take;
      n -= static_cast<int64_t>(take);
    }
    return CODEC_OK;
  }

  // Repeats one byte n times.
  int Repeat(uint8_t byte, int64_t n) {
    while (n > 0) {
      if (fill_ == sizeof(chunk_)) {
        int rc = Flush();
        if (rc != CODEC_OK) return rc;
      }
      size_t take = sizeof(chunk_) - fill_;
      if (static_cast<int64_t>(take) > n) take = static_cast<size_t>(n);
      std::memset(chunk_ + fill_, byte, take);
      fill_ += take;
      n -= static_cast<int64_t>(take);
    }
    return CODEC_OK;
  }

  // Appends what is pending; 2 when the buffer cannot grow or the limit is passed.
  int Flush() {
    if (fill_ == 0) return CODEC_OK;
    written_ += static_cast<int64_t>(fill_);
    if (written_ > limit_) return CODEC_ERR_MEMORY;
    int rc = AppendToCodecBuffer(output_, chunk_, static_cast<int32_t>(fill_));
    fill_ = 0;
    return rc;
  }

 private:
  CodecBufferTD* output_;
  int64_t limit_;
  int64_t written_ = 0;
  size_t fill_ = 0;
  uint8_t chunk_[4096];
};
