/*
 * Compares UpdateAdler32 with zlib's adler32_z, which serves as the reference for both tests. The
 * first test makes single calls over many lengths, contents, alignments and starting values; the
 * second feeds each result into the next call and expects the checksum of the whole buffer.
 */
#include "decode/adler32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

uint32_t Zlib(uint32_t adler, const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(adler32_z(adler, p, n));
}

TEST(Adler32, MatchesZlibOverLengthsContentsAndStarts) {
  std::mt19937 rng(5);
  // zlib reduces its sums after at most 5552 bytes, so 5552 and 5553 fall on both sides of that
  // border.
  const size_t bigSizes[] = {4095, 4096, 4097, 5552, 5553, 65536, 65537, (1 << 20) + 13};
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 300; ++n) sizes.push_back(n);
  sizes.insert(sizes.end(), std::begin(bigSizes), std::end(bigSizes));
  // Random bytes, all 0xFF (the largest sums) and all zeros; starts at 1, at
  // the largest valid halves and at random valid values.
  const uint32_t starts[] = {kAdler32Start, 0, (65520u << 16) | 65520u, (1234u << 16) | 65520u};
  // The 64 spare bytes cover the largest offset: 15 + (1 << 20) + 13 stays inside the pool.
  Bytes pool((1 << 20) + 64);
  for (auto& x : pool) x = static_cast<uint8_t>(rng());
  const Bytes ones(pool.size(), 0xFF);
  const Bytes zeros(pool.size(), 0);
  for (size_t n : sizes) {
    const Bytes* contents[] = {&pool, &ones, &zeros};
    for (const Bytes* content : contents) {
      const size_t offset = rng() % 16;  // unaligned starts too
      const uint8_t* p = content->data() + offset;
      for (uint32_t start : starts) {
        EXPECT_EQ(UpdateAdler32(start, p, n), Zlib(start, p, n)) << n << " " << start;
      }
      // Both halves stay below 65521, the Adler modulus, as in a reduced checksum.
      const uint32_t random = (rng() % 65521) << 16 | (rng() % 65521);
      EXPECT_EQ(UpdateAdler32(random, p, n), Zlib(random, p, n)) << n;
    }
  }
}

TEST(Adler32, PiecesChainToTheWhole) {
  std::mt19937 rng(11);
  Bytes data(200000);
  for (auto& x : data) x = static_cast<uint8_t>(rng() % 7 == 0 ? 0xFF : rng());
  const uint32_t whole = Zlib(1, data.data(), data.size());
  for (int round = 0; round < 20; ++round) {
    uint32_t adler = kAdler32Start;
    size_t at = 0;
    while (at < data.size()) {
      // A draw of 0 gives an empty piece, which must leave the checksum unchanged.
      const size_t n = std::min(data.size() - at, static_cast<size_t>(rng() % 9000));
      adler = UpdateAdler32(adler, data.data() + at, n);
      at += n;
    }
    EXPECT_EQ(adler, whole);
  }
}

}  // namespace
