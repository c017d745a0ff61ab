#pragma once
// Hand-made Huffman-coded JBIG2 data for the decoder's tests: bits written
// most significant first, as the T.88 code tables give them.

#include <cstdint>
#include <string>

namespace jbig2test {

class BitWriter {
 public:
  // Bits given as text of '0' and '1' (spaces ignored).
  BitWriter& Bits(const std::string& text) {
    for (char c : text) {
      if (c == '0' || c == '1') Put(c == '1');
    }
    return *this;
  }
  BitWriter& Number(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Put(((value >> i) & 1) != 0);
    return *this;
  }
  BitWriter& Align() {
    while (used_ != 0) Put(false);
    return *this;
  }
  BitWriter& Bytes(const std::string& bytes) {
    Align();
    out_ += bytes;
    return *this;
  }
  std::string Data() const { return used_ == 0 ? out_ : out_ + static_cast<char>(current_ << (8 - used_)); }

 private:
  void Put(bool bit) {
    current_ = static_cast<uint8_t>((current_ << 1) | (bit ? 1 : 0));
    if (++used_ == 8) {
      out_ += static_cast<char>(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  std::string out_;
  uint8_t current_ = 0;
  int used_ = 0;
};

}  // namespace jbig2test
