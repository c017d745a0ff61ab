#pragma once
// A bounded, big-endian read view over a segment's bytes: every read checks
// the view's size, so no reader of the decoder can run past its data.

#include <cstdint>

namespace jbig2 {

class CJbig2DataView {
 public:
  CJbig2DataView() = default;
  CJbig2DataView(const uint8_t* bytes, int64_t size) : bytes_(bytes), size_(size < 0 ? 0 : size) {}
  virtual ~CJbig2DataView() = default;

  uint8_t ReadByte();
  uint16_t ReadUInt16();
  uint32_t ReadUInt32();
  // Moves the position by count bytes; fails past the end.
  void Skip(int64_t count);

  const uint8_t* Bytes() const { return bytes_; }
  int64_t Size() const { return size_; }
  int64_t Position() const { return position_; }
  int64_t Remaining() const { return size_ - position_; }
  // The unread bytes as a view of their own.
  CJbig2DataView Rest() const { return CJbig2DataView(bytes_ + position_, size_ - position_); }

 private:
  const uint8_t* bytes_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
};

}  // namespace jbig2
