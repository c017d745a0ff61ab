#include "decode/adler32.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint64_t kModulus = 65521;
// Bytes summed between reductions: the sums stay far below 2^32 per lane and
// 2^64 in the scalar totals.
constexpr size_t kRound = 4096;

#if defined(__SSE2__)
constexpr size_t kBlock = 16;

uint64_t SumLanes64(__m128i v) {
  return static_cast<uint64_t>(_mm_cvtsi128_si64(v)) +
         static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
}

uint64_t SumLanes32(__m128i v) {
  const __m128i pairs = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  const __m128i all = _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(all));
}

// Whole 16-byte blocks. Over bytes x_1..x_N, a grows by the sum of the bytes
// and b by N*a + sum((N - j + 1) * x_j); within a block the weights are
// 16..1, and each block adds 16 times its byte sum once per later block.
void AddBlocks(uint64_t* a, uint64_t* b, const uint8_t* data, size_t blocks) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  __m128i sums = zero;      // byte sums so far, two 64-bit lanes
  __m128i earlier = zero;   // per block, the byte sums of the blocks before it
  __m128i weighted = zero;  // in-block weighted sums, four 32-bit lanes
  for (size_t i = 0; i < blocks; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i * kBlock));
    earlier = _mm_add_epi64(earlier, sums);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(bytes, zero));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), firstWeights));
    weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), lastWeights));
  }
  *b += *a * (blocks * kBlock) + kBlock * SumLanes64(earlier) + SumLanes32(weighted);
  *a += SumLanes64(sums);
}
#endif

}  // namespace

uint32_t UpdateAdler32(uint32_t adler, const uint8_t* data, size_t length) {
  uint64_t a = adler & 0xFFFF;
  uint64_t b = adler >> 16;
  while (length > 0) {
    size_t take = std::min(length, kRound);
    length -= take;
#if defined(__SSE2__)
    const size_t blocks = take / kBlock;
    AddBlocks(&a, &b, data, blocks);
    data += blocks * kBlock;
    take -= blocks * kBlock;
#endif
    for (; take > 0; --take) {
      a += *data++;
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return static_cast<uint32_t>(b << 16 | a);
}
