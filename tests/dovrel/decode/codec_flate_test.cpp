/*
 * Checks the Flate step in both directions against zlib itself: test data is packed with zlib
 * calls and decoded by the codec, and the codec's own encoding is unpacked by zlib. Most decoding
 * goes through the dispatcher, while the append test calls InflateData directly to control the
 * output position. The rule running through the tests is that a truncated stream succeeds with
 * what it gave, but a wrong checksum or an exceeded limit fails and adds nothing. The output limit
 * is global, so a test that lowers it must set it back to 0, the default, before other decoding
 * follows.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "codec_test_util.h"
#include "decode/codec_flate.h"

namespace {

using namespace codectest;

// The fixed seed makes equal sizes give equal bytes, so a test can rebuild the same text. Ten
// symbols keep it compressible without the long runs that zeros would give.
Bytes Text(size_t n) {
  std::mt19937 rng(9);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>("abcdefgh \n"[rng() % 10]);
  return b;
}

// Packs with zlib rather than DeflateData, so a fault in the encoder cannot hide one in the
// decoder. compressBound gives room for the worst case; compress2 then lowers n to the real size,
// and the spare bytes are cut off.
Bytes ZlibCompress(const Bytes& plain) {
  uLongf n = compressBound(static_cast<uLong>(plain.size()));
  Bytes out(n);
  EXPECT_EQ(compress2(out.data(), &n, plain.data(), static_cast<uLong>(plain.size()), 6), Z_OK);
  out.resize(n);
  return out;
}

TEST(CodecFlate, BadChecksumVersusTruncatedStream) {
  const Bytes plain = Text(40000);  // several 5,120-byte chunks
  const Bytes packed = ZlibCompress(plain);

  Bytes badCheck = packed;
  badCheck.back() ^= 0x5A;  // Adler-32 is the last four bytes
  Result bad = Decode(Params(FILTER_FLATE), badCheck);
  EXPECT_EQ(bad.rc, CODEC_ERR_FLATE);
  EXPECT_TRUE(bad.out.empty());

  // Cut in the middle: what was decoded is kept, and it is a prefix.
  Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
  Result part = Decode(Params(FILTER_FLATE), cut);
  EXPECT_EQ(part.rc, CODEC_OK);
  // More than one chunk must have survived, so the equality check below covers data from before
  // and after a chunk boundary.
  ASSERT_GT(part.out.size(), 5120u);
  ASSERT_LT(part.out.size(), plain.size());
  EXPECT_TRUE(std::equal(part.out.begin(), part.out.end(), plain.begin()));

  // Cut just before the checksum: all data, no check.
  Bytes noCheck(packed.begin(), packed.end() - 4);
  Result whole = Decode(Params(FILTER_FLATE), noCheck);
  EXPECT_EQ(whole.rc, CODEC_OK);
  EXPECT_EQ(whole.out, plain);
}

TEST(CodecFlate, OtherInputs) {
  struct Case {
    const char* name;
    Bytes in;
    int rc;
    Bytes out;
  };
  Bytes trailing = ZlibCompress(B("hello"));
  trailing.insert(trailing.end(), {'\r', '\n', 'j', 'u', 'n', 'k'});
  // The last two inputs fail on the header: zlib needs 8 in the low four bits of the first byte,
  // and 0x4B has 11 there. Empty input, in contrast, counts as success with no output.
  const Case cases[] = {
      {"bytes after the end are ignored", trailing, CODEC_OK, B("hello")},
      {"empty", {}, CODEC_OK, {}},
      {"bad header", B("not zlib at all"), CODEC_ERR_FLATE, {}},
      {"raw deflate without header", {0x4B, 0x04, 0x00}, CODEC_ERR_FLATE, {}},
  };
  for (const Case& c : cases) {
    Result r = Decode(Params(FILTER_FLATE), c.in);
    EXPECT_EQ(r.rc, c.rc) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST(CodecFlate, OutputLimitStopsABomb) {
  const Bytes plain(3 * 1024 * 1024, 0);
  const Bytes packed = ZlibCompress(plain);
  ASSERT_LT(packed.size(), 10000u);
  SetCodecOutputLimit(1024 * 1024);
  Result r = Decode(Params(FILTER_FLATE), packed);
  SetCodecOutputLimit(0);
  EXPECT_EQ(r.rc, CODEC_ERR_MEMORY);
  EXPECT_TRUE(r.out.empty());
  // The same stream decodes in full under the default limit, so the refusal above came from the
  // limit and not from the data.
  EXPECT_EQ(Decode(Params(FILTER_FLATE), packed).out.size(), plain.size());
}

TEST(CodecFlate, DecodesEverySizeWhateverTheRatio) {
  // Sizes around the first block, its doublings and the old chunk size, in
  // text (about 3:1) and in zeros (over 500:1, so the block grows many times,
  // the largest until it is taken whole).
  const size_t sizes[] = {1,     2,     5119,  5120,  5121,    16383,         16384,   16385,
                          65535, 65536, 65537, 99999, 1 << 20, (1 << 20) + 1, 5 << 20, 9 << 20};
  for (size_t n : sizes) {
    const Bytes text = Text(n);
    const Bytes zeros(n, 0);
    for (const Bytes* plain : {&text, &zeros}) {
      Result r = Decode(Params(FILTER_FLATE), ZlibCompress(*plain));
      EXPECT_EQ(r.rc, CODEC_OK) << n;
      EXPECT_TRUE(r.out == *plain) << n;
    }
  }
}

// n zero bytes packed as zlib data, without holding them.
Bytes PackedZeros(size_t n) {
  z_stream zs{};
  EXPECT_EQ(deflateInit(&zs, 6), Z_OK);
  const Bytes zeros(1 << 20, 0);
  Bytes out;
  uint8_t chunk[1 << 14];
  size_t left = n;
  int z = Z_OK;
  // The outer loop feeds up to 1 MiB of the same zeros per turn; the inner one drains deflate
  // until it leaves room in the chunk, which means it has used up the input. Only then may next_in
  // be set again.
  do {
    const size_t take = std::min(left, zeros.size());
    zs.next_in = const_cast<uint8_t*>(zeros.data());
    zs.avail_in = static_cast<uInt>(take);
    left -= take;
    do {
      zs.next_out = chunk;
      zs.avail_out = sizeof(chunk);
      // left has already been reduced by this piece, so the last piece itself goes in with
      // Z_FINISH. Without that, zlib would not write the final block and checksum.
      z = deflate(&zs, left == 0 ? Z_FINISH : Z_NO_FLUSH);
      out.insert(out.end(), chunk, chunk + (sizeof(chunk) - zs.avail_out));
    } while (zs.avail_out == 0);
  } while (left > 0);
  EXPECT_EQ(z, Z_STREAM_END);
  deflateEnd(&zs);
  return out;
}

// A large output is not copied while it grows: its block is taken whole
// once it is past a few megabytes. Whatever it grew by, the block kept
// holds at most the data twice over.
TEST(CodecFlate, ALargeOutputKeepsAtMostTwiceItsBytes) {
  const FilterParamsTD flate = Params(FILTER_FLATE);
  for (size_t n : {size_t{20} << 20, size_t{160} << 20}) {
    Buffer input(PackedZeros(n));
    Buffer output;
    ASSERT_EQ(DecodeFilterData(input.get(), output.get(), &flate), CODEC_OK) << n;
    // The buffer is inspected directly because the capacity matters here as well as the bytes.
    const CodecBufferTD& out = *output.get();
    // Must hold before going on: the loop below reads n bytes from the block.
    ASSERT_EQ(static_cast<size_t>(out.length), n);
    EXPECT_LE(static_cast<size_t>(out.capacity), 2 * n) << n;
    const Bytes zeros(1 << 20, 0);
    for (size_t at = 0; at < n; at += zeros.size()) {
      ASSERT_EQ(std::memcmp(out.data + at, zeros.data(), std::min(zeros.size(), n - at)), 0) << n << " at " << at;
    }
  }
}

TEST(CodecFlate, OutputExactlyAtTheLimitPassesOneMoreFails) {
  for (size_t n : {size_t{1000}, size_t{16384}, size_t{70000}, size_t{300000}}) {
    const Bytes text = Text(n);
    const Bytes zeros(n, 0);
    for (const Bytes* plain : {&text, &zeros}) {
      const Bytes packed = ZlibCompress(*plain);
      // With the limit at n, the decoder fills its allowance to the last byte and must still
      // accept the end of the stream. With n - 1 below, a single byte too many has to discard the
      // whole output.
      SetCodecOutputLimit(static_cast<int32_t>(n));
      Result atLimit = Decode(Params(FILTER_FLATE), packed);
      // Cut before the checksum, the stream still fills the limit exactly.
      Result cutAtLimit = Decode(Params(FILTER_FLATE), Bytes(packed.begin(), packed.end() - 4));
      SetCodecOutputLimit(static_cast<int32_t>(n - 1));
      Result past = Decode(Params(FILTER_FLATE), packed);
      SetCodecOutputLimit(0);
      EXPECT_EQ(atLimit.rc, CODEC_OK) << n;
      EXPECT_TRUE(atLimit.out == *plain) << n;
      EXPECT_EQ(cutAtLimit.rc, CODEC_OK) << n;
      EXPECT_TRUE(cutAtLimit.out == *plain) << n;
      EXPECT_EQ(past.rc, CODEC_ERR_MEMORY) << n;
      EXPECT_TRUE(past.out.empty()) << n;
    }
  }
}

TEST(CodecFlate, AppendsAtThePositionAndKeepsTheBufferOnFailure) {
  const Bytes plain = Text(30000);
  const Bytes packed = ZlibCompress(plain);
  Bytes corrupt = packed;
  // Only the checksum is spoilt, so the failure shows up after all 30,000 bytes have been decoded.
  // The old contents must survive even that late.
  corrupt.back() ^= 1;
  struct Case {
    const char* name;
    int32_t position;  // in "0123456789"
    const Bytes* in;
    int rc;
    Bytes out;
  };
  Bytes appended = B("0123456789");
  appended.insert(appended.end(), plain.begin(), plain.end());
  Bytes cutAt4 = B("0123");
  cutAt4.insert(cutAt4.end(), plain.begin(), plain.end());
  const Case cases[] = {
      {"append at the end", 10, &packed, CODEC_OK, appended},
      {"append after a rewind cuts the rest", 4, &packed, CODEC_OK, cutAt4},
      {"failure at the end keeps the data", 10, &corrupt, CODEC_ERR_FLATE, B("0123456789")},
      {"failure after a rewind keeps the rest", 4, &corrupt, CODEC_ERR_FLATE, B("0123456789")},
  };
  for (const Case& c : cases) {
    Buffer input(*c.in);
    Buffer output(B("0123456789"));
    // Writing starts here, not at the end: from position 4, success keeps "0123" and replaces the
    // rest, while failure leaves all ten digits.
    output.get()->position = c.position;
    // Called directly because DecodeFilterData empties the output first, which would leave nothing
    // to append to.
    EXPECT_EQ(InflateData(input.get(), output.get()), c.rc) << c.name;
    EXPECT_TRUE(output.bytes() == c.out) << c.name;
  }
}

TEST(CodecFlate, ChecksumTrailerAtEveryCut) {
  // Stored, fixed and dynamic blocks end the data at different bit offsets.
  for (int level : {0, 1, 6, 9}) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{17}, size_t{5000}, size_t{70000}}) {
      const Bytes plain = Text(n);
      uLongf size = compressBound(static_cast<uLong>(n));
      Bytes packed(size);
      ASSERT_EQ(compress2(packed.data(), &size, plain.data(), static_cast<uLong>(n), level), Z_OK);
      packed.resize(size);
      const std::string name = std::to_string(level) + "/" + std::to_string(n);
      // Whole, with bytes after it, and each trailer byte spoilt in turn.
      Bytes tail = packed;
      tail.insert(tail.end(), {0x0A, 0xFF, 0x00, 0x13});
      for (const Bytes* good : {&packed, &tail}) {
        Result r = Decode(Params(FILTER_FLATE), *good);
        EXPECT_EQ(r.rc, CODEC_OK) << name;
        EXPECT_TRUE(r.out == plain) << name;
      }
      for (size_t k = 1; k <= 4; ++k) {
        Bytes bad = tail;
        // The index counts back from the end of packed, not of tail, so k = 1 to 4 hits the four
        // checksum bytes and leaves the extra bytes alone.
        bad[packed.size() - k] ^= 0x80;
        Result r = Decode(Params(FILTER_FLATE), bad);
        EXPECT_EQ(r.rc, CODEC_ERR_FLATE) << name << " byte " << k;
        EXPECT_TRUE(r.out.empty()) << name;
      }
      // Cut before or inside the trailer: all the data, nothing checked.
      for (size_t cut = 1; cut <= 4; ++cut) {
        Result r = Decode(Params(FILTER_FLATE), Bytes(packed.begin(), packed.end() - cut));
        EXPECT_EQ(r.rc, CODEC_OK) << name << " cut " << cut;
        EXPECT_TRUE(r.out == plain) << name << " cut " << cut;
      }
    }
  }
}

TEST(CodecFlate, EncoderWritesZlibAtBestCompression) {
  const Bytes plain = Text(20000);
  Buffer input(plain);
  Buffer output(B("previous content"));
  ASSERT_EQ(DeflateData(input.get(), output.get()), CODEC_OK);
  const Bytes packed = output.bytes();
  ASSERT_GE(packed.size(), 2u);
  // These two bytes also show that the previous content was replaced, not appended to. As a zlib
  // header they must form a multiple of 31: 0x78DA is 30,938 = 31 x 998.
  EXPECT_EQ(packed[0], 0x78);
  EXPECT_EQ(packed[1], 0xDA);  // level 9
  Bytes back(plain.size());
  uLongf n = static_cast<uLongf>(back.size());
  ASSERT_EQ(uncompress(back.data(), &n, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  EXPECT_EQ(back, plain);

  // Empty input has to survive the round trip as well, coming back as success with no bytes.
  Result empty = Encode(Params(FILTER_FLATE), {});
  EXPECT_EQ(empty.rc, CODEC_OK);
  EXPECT_EQ(Decode(Params(FILTER_FLATE), empty.out).out, Bytes{});
}

}  // namespace
