#include "decode/cipher_md5.h"

#include <algorithm>
#include <cstring>

namespace {

// floor(|sin(i + 1)| * 2^32)
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void PutLE(uint32_t v, uint8_t* p) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

void CMd5::Init(Md5ContextTD* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->count[0] = ctx->count[1] = 0;
  std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void CMd5::Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) {
    x[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<uint32_t>(block[4 * i + 2]) << 16 |
           static_cast<uint32_t>(block[4 * i + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) & 15;
    }
    uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
    a = t;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  std::memset(x, 0, sizeof x);
}

void CMd5::Update(Md5ContextTD* ctx, const uint8_t* input, uint32_t count) {
  if (input == nullptr || count == 0) return;
  uint32_t index = (ctx->count[0] >> 3) & 0x3f;
  uint32_t bitsLow = count << 3;
  ctx->count[0] += bitsLow;
  if (ctx->count[0] < bitsLow) ++ctx->count[1];
  ctx->count[1] += count >> 29;

  uint32_t room = 64 - index;
  uint32_t i = 0;
  if (count >= room) {
    std::memcpy(ctx->buffer + index, input, room);
    Transform(ctx->state, ctx->buffer);
    for (i = room; i + 63 < count; i += 64) Transform(ctx->state, input + i);
    index = 0;
  }
  std::memcpy(ctx->buffer + index, input + i, count - i);
}

void CMd5::Final(Md5ContextTD* ctx, uint8_t digest[16]) {
  uint8_t bits[8];
  PutLE(ctx->count[0], bits);
  PutLE(ctx->count[1], bits + 4);
  uint32_t index = (ctx->count[0] >> 3) & 0x3f;
  uint32_t padLen = index < 56 ? 56 - index : 120 - index;
  static const uint8_t kPadding[64] = {0x80};
  Update(ctx, kPadding, padLen);
  Update(ctx, bits, 8);
  for (int i = 0; i < 4; ++i) PutLE(ctx->state[i], digest + 4 * i);
  std::memset(ctx, 0, sizeof *ctx);
}

void CMd5::DigestToBuffer(const uint8_t* input, uint16_t length, uint8_t* output, int k) {
  if (output == nullptr || k <= 0) return;
  Md5ContextTD ctx;
  Init(&ctx);
  Update(&ctx, input, length);
  uint8_t digest[16];
  Final(&ctx, digest);
  std::memcpy(output, digest, static_cast<size_t>(std::min(k, 16)));
}

void CMd5::DigestToString(const std::string& input, std::string& output, int k) {
  Md5ContextTD ctx;
  Init(&ctx);
  const auto* p = reinterpret_cast<const uint8_t*>(input.data());
  size_t left = input.size();
  // Update counts in 32 bits; feed large inputs in slices.
  while (left > 0) {
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(left, 0x10000000));
    Update(&ctx, p, n);
    p += n;
    left -= n;
  }
  uint8_t digest[16];
  Final(&ctx, digest);
  output.assign(reinterpret_cast<const char*>(digest), static_cast<size_t>(std::clamp(k, 0, 16)));
}
