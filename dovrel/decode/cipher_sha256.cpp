#include "decode/cipher_sha256.h"

#include <cstring>

namespace {

constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// The digest of the bytes so far, from copies of the running state.
void WriteDigest(Sha256ContextTD* ctx) {
  uint32_t chain[8];
  std::memcpy(chain, ctx->chain, sizeof chain);
  uint32_t* w = ctx->work;
  std::memcpy(w, ctx->block, sizeof ctx->work);
  const uint32_t n = ctx->pendingBytes;
  // Clear what follows the pending bytes, then the 0x80 marker.
  for (uint32_t i = n; i < 64; ++i) w[i / 4] &= ~(0xffu << (24 - 8 * (i % 4)));
  w[n / 4] |= 0x80u << (24 - 8 * (n % 4));
  if (n >= 56) {
    Sha256Transform(w, chain);
    std::memset(w, 0, sizeof ctx->work);
  }
  const uint32_t bitsHigh = (ctx->lengthBytes[1] << 3) | (ctx->lengthBytes[0] >> 29);
  w[14] = bitsHigh;
  w[15] = ctx->lengthBytes[0] << 3;
  Sha256Transform(w, chain);
  for (int i = 0; i < 8; ++i) {
    ctx->digest[4 * i] = static_cast<uint8_t>(chain[i] >> 24);
    ctx->digest[4 * i + 1] = static_cast<uint8_t>(chain[i] >> 16);
    ctx->digest[4 * i + 2] = static_cast<uint8_t>(chain[i] >> 8);
    ctx->digest[4 * i + 3] = static_cast<uint8_t>(chain[i]);
  }
  std::memset(w, 0, sizeof ctx->work);
}

}  // namespace

int Sha256Init(Sha256ContextTD* ctx) {
  std::memset(ctx, 0, sizeof *ctx);
  std::memcpy(ctx->chain, kInitial, sizeof kInitial);
  return 0;
}

void Sha256Transform(const uint32_t block[16], uint32_t chain[8]) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = block[i];
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
  uint32_t e = chain[4], f = chain[5], g = chain[6], h = chain[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                  kRound[i] + w[i];
    uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  chain[0] += a;
  chain[1] += b;
  chain[2] += c;
  chain[3] += d;
  chain[4] += e;
  chain[5] += f;
  chain[6] += g;
  chain[7] += h;
}

int Sha256Update(Sha256ContextTD* ctx, const uint8_t* data, size_t count) {
  const uint64_t total =
      (static_cast<uint64_t>(ctx->lengthBytes[1]) << 32) | ctx->lengthBytes[0];
  constexpr uint64_t kLimit = uint64_t{1} << 61;
  if (count > kLimit || total > kLimit - count) return 1;
  if (data == nullptr) count = 0;
  const uint64_t newTotal = total + count;
  ctx->lengthBytes[0] = static_cast<uint32_t>(newTotal);
  ctx->lengthBytes[1] = static_cast<uint32_t>(newTotal >> 32);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t n = ctx->pendingBytes;
    if (n % 4 == 0) ctx->block[n / 4] = 0;
    ctx->block[n / 4] |= static_cast<uint32_t>(data[i]) << (24 - 8 * (n % 4));
    if (n + 1 == 64) {
      Sha256Transform(ctx->block, ctx->chain);
      ctx->pendingBytes = 0;
    } else {
      ctx->pendingBytes = n + 1;
    }
  }
  WriteDigest(ctx);
  return 0;
}
