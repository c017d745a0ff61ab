#pragma once
// Helpers shared by the codec tests: owned codec buffers whose input block is
// exactly as long as the data, so a read past the end is caught by ASan.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decode/codec_dispatch.h"

namespace codectest {

using Bytes = std::vector<uint8_t>;

inline Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Buffer {
 public:
  Buffer() = default;
  // Block of exactly bytes.size() bytes (a zero-length input has no block).
  explicit Buffer(const Bytes& bytes) {
    if (bytes.empty()) return;
    buf_.data = static_cast<uint8_t*>(std::malloc(bytes.size()));
    std::memcpy(buf_.data, bytes.data(), bytes.size());
    buf_.capacity = buf_.length = static_cast<int32_t>(bytes.size());
  }
  ~Buffer() { ReleaseCodecBuffer(&buf_); }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  CodecBufferTD* get() { return &buf_; }
  Bytes bytes() const {
    return buf_.data == nullptr ? Bytes() : Bytes(buf_.data, buf_.data + buf_.length);
  }

 private:
  CodecBufferTD buf_{};
};

inline FilterParamsTD Params(int32_t kind) {
  FilterParamsTD p;
  p.kind = kind;
  return p;
}

struct Result {
  int rc = 0;
  Bytes out;
};

inline Result Decode(const FilterParamsTD& params, const Bytes& in) {
  Buffer input(in);
  Buffer output;
  Result r;
  r.rc = DecodeFilterData(input.get(), output.get(), &params);
  r.out = output.bytes();
  return r;
}

inline Result Encode(const FilterParamsTD& params, const Bytes& in, int terminator = 0) {
  Buffer input(in);
  Buffer output;
  Result r;
  r.rc = EncodeFilterData(input.get(), output.get(), &params, terminator);
  r.out = output.bytes();
  return r;
}

}  // namespace codectest
