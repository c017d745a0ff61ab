#pragma once
// MD5 message digest (RFC 1321).

#include <cstdint>
#include <string>

struct Md5ContextTD {
  uint32_t state[4];   // A, B, C, D
  uint32_t count[2];   // message length in bits, low word first
  uint8_t buffer[64];  // pending block
};

// No data of its own; every digest uses a fresh context.
class CMd5 {
 public:
  CMd5() = default;
  ~CMd5() = default;

  // First min(k, 16) digest bytes of `length` input bytes into output.
  void DigestToBuffer(const uint8_t* input, uint16_t length, uint8_t* output, int k);
  // output becomes the first min(k, 16) digest bytes of the whole input.
  void DigestToString(const std::string& input, std::string& output, int k);

  static void Init(Md5ContextTD* ctx);
  static void Update(Md5ContextTD* ctx, const uint8_t* input, uint32_t count);
  // Pads, writes the 16-byte digest and clears the context.
  static void Final(Md5ContextTD* ctx, uint8_t digest[16]);
  static void Transform(uint32_t state[4], const uint8_t block[64]);
};
