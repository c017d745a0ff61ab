#include "decode/cipher_aes.h"

#include <array>
#include <cstring>

namespace {

constexpr uint8_t kSbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

constexpr uint8_t kRcon[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};

constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
  uint8_t r = 0;
  while (b != 0) {
    if (b & 1) r ^= a;
    a = static_cast<uint8_t>((a & 0x80) ? ((a << 1) ^ 0x1b) : (a << 1));
    b >>= 1;
  }
  return r;
}

constexpr uint32_t Rotr8(uint32_t x) { return (x >> 8) | (x << 24); }

// Combined round tables: T0[x] holds SubBytes and MixColumns for one byte;
// T1..T3 are its byte rotations.
struct Tables {
  uint8_t invSbox[256];
  uint32_t te[4][256];
  uint32_t td[4][256];
};

constexpr Tables MakeTables() {
  Tables t{};
  for (int i = 0; i < 256; ++i) t.invSbox[kSbox[i]] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) {
    uint8_t s = kSbox[i];
    uint32_t e = static_cast<uint32_t>(GfMul(s, 2)) << 24 | static_cast<uint32_t>(s) << 16 |
                 static_cast<uint32_t>(s) << 8 | GfMul(s, 3);
    uint8_t v = t.invSbox[i];
    uint32_t d = static_cast<uint32_t>(GfMul(v, 14)) << 24 |
                 static_cast<uint32_t>(GfMul(v, 9)) << 16 |
                 static_cast<uint32_t>(GfMul(v, 13)) << 8 | GfMul(v, 11);
    for (int k = 0; k < 4; ++k) {
      t.te[k][i] = e;
      t.td[k][i] = d;
      e = Rotr8(e);
      d = Rotr8(d);
    }
  }
  return t;
}

constexpr Tables kT = MakeTables();

inline uint32_t GetBE(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

inline void PutBE(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

inline uint32_t SubWord(uint32_t w) {
  return static_cast<uint32_t>(kSbox[w >> 24]) << 24 |
         static_cast<uint32_t>(kSbox[(w >> 16) & 0xff]) << 16 |
         static_cast<uint32_t>(kSbox[(w >> 8) & 0xff]) << 8 | kSbox[w & 0xff];
}

// InvMixColumns of one round-key word (through the tables: Td[S[x]] = InvMix of x).
inline uint32_t InvMixWord(uint32_t w) {
  return kT.td[0][kSbox[w >> 24]] ^ kT.td[1][kSbox[(w >> 16) & 0xff]] ^
         kT.td[2][kSbox[(w >> 8) & 0xff]] ^ kT.td[3][kSbox[w & 0xff]];
}

}  // namespace

CAes::~CAes() { std::memset(roundKeys_, 0, sizeof roundKeys_); }

int CAes::Init(int32_t mode, int32_t direction, const uint8_t* key, int32_t keyCode,
               const uint8_t* iv) {
  state_ = 1;
  if (mode != AES_MODE_ECB && mode != AES_MODE_CBC && mode != AES_MODE_CFB1) return AES_BAD_MODE;
  if (direction != AES_DIR_ENCRYPT && direction != AES_DIR_DECRYPT) return AES_BAD_DIRECTION;
  if (keyCode < AES_KEY_128 || keyCode > AES_KEY_256) return AES_BAD_KEY_CODE;
  if (key == nullptr) return AES_NO_KEY;
  mode_ = mode;
  direction_ = direction;
  if (iv != nullptr) {
    std::memcpy(iv_, iv, 16);
  } else {
    std::memset(iv_, 0, 16);
  }
  std::memcpy(ivCopy_, iv_, 16);

  const int nk = 4 + 2 * keyCode;  // key words
  rounds_ = nk + 6;
  const int total = 4 * (rounds_ + 1);
  uint32_t* w = roundKeys_;
  for (int i = 0; i < nk; ++i) w[i] = GetBE(key + 4 * i);
  for (int i = nk; i < total; ++i) {
    uint32_t t = w[i - 1];
    if (i % nk == 0) {
      t = SubWord((t << 8) | (t >> 24)) ^ (static_cast<uint32_t>(kRcon[i / nk - 1]) << 24);
    } else if (nk > 6 && i % nk == 4) {
      t = SubWord(t);
    }
    w[i] = w[i - nk] ^ t;
  }
  // CFB1 runs the forward cipher both ways.
  if (direction == AES_DIR_DECRYPT && mode != AES_MODE_CFB1) {
    // Equivalent inverse cipher: round keys reversed, InvMixColumns on the inner ones.
    for (int i = 0, j = total - 4; i < j; i += 4, j -= 4) {
      for (int k = 0; k < 4; ++k) {
        uint32_t t = w[i + k];
        w[i + k] = w[j + k];
        w[j + k] = t;
      }
    }
    for (int i = 4; i < total - 4; ++i) w[i] = InvMixWord(w[i]);
  }
  state_ = 0;
  return 0;
}

void CAes::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  const uint32_t* rk = roundKeys_;
  uint32_t s0 = GetBE(in) ^ rk[0], s1 = GetBE(in + 4) ^ rk[1];
  uint32_t s2 = GetBE(in + 8) ^ rk[2], s3 = GetBE(in + 12) ^ rk[3];
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    uint32_t t0 = kT.te[0][s0 >> 24] ^ kT.te[1][(s1 >> 16) & 0xff] ^ kT.te[2][(s2 >> 8) & 0xff] ^
                  kT.te[3][s3 & 0xff] ^ rk[0];
    uint32_t t1 = kT.te[0][s1 >> 24] ^ kT.te[1][(s2 >> 16) & 0xff] ^ kT.te[2][(s3 >> 8) & 0xff] ^
                  kT.te[3][s0 & 0xff] ^ rk[1];
    uint32_t t2 = kT.te[0][s2 >> 24] ^ kT.te[1][(s3 >> 16) & 0xff] ^ kT.te[2][(s0 >> 8) & 0xff] ^
                  kT.te[3][s1 & 0xff] ^ rk[2];
    uint32_t t3 = kT.te[0][s3 >> 24] ^ kT.te[1][(s0 >> 16) & 0xff] ^ kT.te[2][(s1 >> 8) & 0xff] ^
                  kT.te[3][s2 & 0xff] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (static_cast<uint32_t>(kSbox[a >> 24]) << 24 |
            static_cast<uint32_t>(kSbox[(b >> 16) & 0xff]) << 16 |
            static_cast<uint32_t>(kSbox[(c >> 8) & 0xff]) << 8 | kSbox[d & 0xff]) ^
           k;
  };
  PutBE(last(s0, s1, s2, s3, rk[0]), out);
  PutBE(last(s1, s2, s3, s0, rk[1]), out + 4);
  PutBE(last(s2, s3, s0, s1, rk[2]), out + 8);
  PutBE(last(s3, s0, s1, s2, rk[3]), out + 12);
}

void CAes::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  const uint32_t* rk = roundKeys_;
  uint32_t s0 = GetBE(in) ^ rk[0], s1 = GetBE(in + 4) ^ rk[1];
  uint32_t s2 = GetBE(in + 8) ^ rk[2], s3 = GetBE(in + 12) ^ rk[3];
  for (int r = 1; r < rounds_; ++r) {
    rk += 4;
    uint32_t t0 = kT.td[0][s0 >> 24] ^ kT.td[1][(s3 >> 16) & 0xff] ^ kT.td[2][(s2 >> 8) & 0xff] ^
                  kT.td[3][s1 & 0xff] ^ rk[0];
    uint32_t t1 = kT.td[0][s1 >> 24] ^ kT.td[1][(s0 >> 16) & 0xff] ^ kT.td[2][(s3 >> 8) & 0xff] ^
                  kT.td[3][s2 & 0xff] ^ rk[1];
    uint32_t t2 = kT.td[0][s2 >> 24] ^ kT.td[1][(s1 >> 16) & 0xff] ^ kT.td[2][(s0 >> 8) & 0xff] ^
                  kT.td[3][s3 & 0xff] ^ rk[2];
    uint32_t t3 = kT.td[0][s3 >> 24] ^ kT.td[1][(s2 >> 16) & 0xff] ^ kT.td[2][(s1 >> 8) & 0xff] ^
                  kT.td[3][s0 & 0xff] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
    return (static_cast<uint32_t>(kT.invSbox[a >> 24]) << 24 |
            static_cast<uint32_t>(kT.invSbox[(b >> 16) & 0xff]) << 16 |
            static_cast<uint32_t>(kT.invSbox[(c >> 8) & 0xff]) << 8 | kT.invSbox[d & 0xff]) ^
           k;
  };
  PutBE(last(s0, s3, s2, s1, rk[0]), out);
  PutBE(last(s1, s0, s3, s2, rk[1]), out + 4);
  PutBE(last(s2, s1, s0, s3, rk[2]), out + 8);
  PutBE(last(s3, s2, s1, s0, rk[3]), out + 12);
}

void CAes::EncryptChained(const uint8_t in[16], uint8_t chain[16], uint8_t out[16]) const {
  uint8_t x[16];
  for (int k = 0; k < 16; ++k) x[k] = static_cast<uint8_t>(in[k] ^ (mode_ == AES_MODE_CBC ? chain[k] : 0));
  EncryptBlock(x, out);
  std::memcpy(chain, out, 16);
}

void CAes::DecryptChained(const uint8_t in[16], uint8_t chain[16], uint8_t out[16]) const {
  uint8_t cipher[16];
  std::memcpy(cipher, in, 16);  // in and out may be the same
  DecryptBlock(cipher, out);
  if (mode_ == AES_MODE_CBC) {
    for (int k = 0; k < 16; ++k) out[k] ^= chain[k];
    std::memcpy(chain, cipher, 16);
  }
}

void CAes::Cfb1(const uint8_t* input, int32_t blocks, uint8_t* output, bool decrypt) const {
  uint8_t reg[16];
  std::memcpy(reg, iv_, 16);
  const int32_t bytes = blocks * 16;
  for (int32_t n = 0; n < bytes; ++n) {
    uint8_t in = input[n];
    uint8_t res = 0;
    for (int bit = 7; bit >= 0; --bit) {
      uint8_t enc[16];
      EncryptBlock(reg, enc);
      uint8_t inBit = static_cast<uint8_t>((in >> bit) & 1);
      uint8_t outBit = static_cast<uint8_t>(inBit ^ (enc[0] >> 7));
      res = static_cast<uint8_t>(res | (outBit << bit));
      uint8_t cipherBit = decrypt ? inBit : outBit;
      for (int k = 0; k < 15; ++k) reg[k] = static_cast<uint8_t>((reg[k] << 1) | (reg[k + 1] >> 7));
      reg[15] = static_cast<uint8_t>((reg[15] << 1) | cipherBit);
    }
    output[n] = res;
  }
}

int CAes::BlockEncrypt(const uint8_t* input, int32_t bits, uint8_t* output) {
  if (state_ != 0) return AES_NOT_READY;
  if (direction_ != AES_DIR_ENCRYPT && mode_ != AES_MODE_CFB1) return AES_WRONG_DIRECTION;
  if (input == nullptr || output == nullptr || bits <= 0) return 0;
  const int32_t blocks = bits / 128;
  if (mode_ == AES_MODE_CFB1) {
    Cfb1(input, blocks, output, false);
    return 128 * blocks;
  }
  uint8_t chain[16];
  std::memcpy(chain, iv_, 16);
  for (int32_t b = 0; b < blocks; ++b) EncryptChained(input + 16 * b, chain, output + 16 * b);
  return 128 * blocks;
}

int CAes::BlockDecrypt(const uint8_t* input, int32_t bits, uint8_t* output) {
  if (state_ != 0) return AES_NOT_READY;
  if (direction_ != AES_DIR_DECRYPT && mode_ != AES_MODE_CFB1) return AES_WRONG_DIRECTION;
  if (input == nullptr || output == nullptr || bits <= 0) return 0;
  const int32_t blocks = bits / 128;
  if (mode_ == AES_MODE_CFB1) {
    Cfb1(input, blocks, output, true);
    return 128 * blocks;
  }
  uint8_t chain[16];
  std::memcpy(chain, iv_, 16);
  for (int32_t b = 0; b < blocks; ++b) DecryptChained(input + 16 * b, chain, output + 16 * b);
  return 128 * blocks;
}

int CAes::PadEncrypt(const uint8_t* input, int32_t bytes, uint8_t* output) {
  if (state_ != 0) return AES_NOT_READY;
  if (mode_ == AES_MODE_CFB1) return AES_BAD_MODE;
  if (direction_ != AES_DIR_ENCRYPT) return AES_WRONG_DIRECTION;
  if (input == nullptr || output == nullptr || bytes <= 0) return 0;
  const int32_t full = bytes / 16;
  const int32_t rest = bytes - 16 * full;
  const int32_t pad = 16 - rest;
  uint8_t last[16];
  std::memcpy(last, input + 16 * full, static_cast<size_t>(rest));
  std::memset(last + rest, pad, static_cast<size_t>(pad));
  uint8_t chain[16];
  std::memcpy(chain, iv_, 16);
  for (int32_t b = 0; b <= full; ++b) {
    EncryptChained(b < full ? input + 16 * b : last, chain, output + 16 * b);
  }
  return 16 * (full + 1);
}

int CAes::PadDecrypt(const uint8_t* input, int32_t bytes, uint8_t* output) {
  if (state_ != 0) return AES_NOT_READY;
  if (mode_ == AES_MODE_CFB1) return AES_BAD_MODE;
  if (direction_ != AES_DIR_DECRYPT) return AES_WRONG_DIRECTION;
  if (input == nullptr || output == nullptr || bytes <= 0) return 0;
  if (bytes % 16 != 0) return AES_BAD_DATA;
  const int32_t blocks = bytes / 16;
  uint8_t chain[16];
  std::memcpy(chain, iv_, 16);
  uint8_t plain[16] = {};  // blocks >= 1 fills it; zeroed so the compiler can see that
  for (int32_t b = 0; b < blocks; ++b) {
    DecryptChained(input + 16 * b, chain, plain);
    if (b + 1 < blocks) std::memcpy(output + 16 * b, plain, 16);
  }
  const int32_t p = plain[15];
  const bool ok = mode_ == AES_MODE_CBC ? (p >= 1 && p <= 16) : (p <= 15);
  if (!ok) return AES_BAD_DATA;
  for (int k = 16 - p; k < 16; ++k) {
    if (plain[k] != p) return AES_BAD_DATA;
  }
  std::memcpy(output + 16 * (blocks - 1), plain, static_cast<size_t>(16 - p));
  return 16 * blocks - p;
}
