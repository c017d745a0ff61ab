/*
 * Exercises the growable byte buffer that codecs write to: how its block grows, how reads and
 * appends share one position, and what remains after a failure or a release. A zeroed buffer is a
 * valid empty one, so tests append to it without an init call. The output limit checked last
 * belongs to no buffer and outlives its test, which therefore ends by restoring the default.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "decode/codec_buffer.h"
#include "decode/codec_dispatch.h"
#include "bytes/memory_stream.h"

namespace {

TEST(CodecBuffer, GrowthSteps) {
  struct Step {
    int32_t append;
    int32_t capacity;  // after the append
  };
  // First block in 32-byte steps; later growth to ((position + n) / 1024 + 1) x 5,120
  // as soon as n reaches the room left.
  const Step steps[] = {{31, 32}, {1, 5120}, {5087, 5120}, {1, 30720}, {2000, 30720}};
  CodecBufferTD b{};
  uint8_t bytes[6000] = {};
  int32_t length = 0;
  // Traced: 31 bytes take a 32-byte block with 1 byte left, so appending 1 already grows it, to
  // (32 / 1,024 + 1) x 5,120 = 5,120. The next 5,087 bytes stay below the 5,088 left; one more
  // equals the room left and gives (5,120 / 1,024 + 1) x 5,120 = 30,720.
  for (const Step& s : steps) {
    ASSERT_EQ(AppendToCodecBuffer(&b, bytes, s.append), CODEC_OK);
    length += s.append;
    EXPECT_EQ(b.capacity, s.capacity) << s.append;
    EXPECT_EQ(b.length, length);
    EXPECT_EQ(b.position, length);
  }
  EXPECT_EQ(AppendToCodecBuffer(&b, bytes, 0), CODEC_OK);
  EXPECT_EQ(AppendToCodecBuffer(&b, bytes, -5), CODEC_OK);
  EXPECT_EQ(b.length, length);
  ReleaseCodecBuffer(&b);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.capacity | b.length | b.position, 0);
}

TEST(CodecBuffer, AppendAfterRewindCutsAndReadStopsAtLength) {
  CodecBufferTD b{};
  ASSERT_EQ(AppendCodecData(&b, "0123456789", 10), CODEC_OK);
  RewindCodecBuffer(&b, 0);
  EXPECT_EQ(b.length, 10);
  char got[16] = {};
  EXPECT_EQ(ReadCodecBuffer(&b, got, 4), 4);
  EXPECT_EQ(ReadCodecBuffer(&b, got + 4, 100), 6);
  EXPECT_EQ(ReadCodecBuffer(&b, got, 1), 0);
  // The zeroed array terminates the ten digits; the read at the end must also have left got[0]
  // alone.
  EXPECT_STREQ(got, "0123456789");

  RewindCodecBuffer(&b, 0);
  ASSERT_EQ(AppendCodecData(&b, "ab", 2), CODEC_OK);
  EXPECT_EQ(b.length, 2);
  // An argument of 1 drops the contents too, where 0 above moved only the position.
  RewindCodecBuffer(&b, 1);
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(b.position, 0);
  FreeCodecBuffer(&b);
}

TEST(CodecBuffer, GrowthBeyondIntRangeFailsSafely) {
  // A position near the 32-bit limit: the size computation must not wrap.
  CodecBufferTD b{};
  ASSERT_EQ(InitCodecBufferSized(&b, 16), CODEC_OK);
  // Sixteen more bytes would end at INT32_MAX + 8, while the real block holds 16, so the append
  // has to fail before it copies.
  b.position = INT32_MAX - 8;  // as if the buffer were that full
  b.length = b.position;
  uint8_t bytes[16] = {};
  EXPECT_EQ(AppendToCodecBuffer(&b, bytes, 16), CODEC_ERR_MEMORY);
  // The failed buffer is empty and usable again.
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.capacity | b.length | b.position, 0);
  EXPECT_EQ(AppendToCodecBuffer(&b, bytes, 3), CODEC_OK);
  EXPECT_EQ(b.length, 3);
  ReleaseCodecBuffer(&b);
}

TEST(CodecBuffer, SizedInitAndBlocks) {
  CodecBufferTD b{};
  ASSERT_EQ(InitCodecBufferSized(&b, 100), CODEC_OK);
  EXPECT_EQ(b.capacity, 100);
  EXPECT_EQ(b.length, 0);
  EXPECT_EQ(b.data[99], 0);
  ReleaseCodecBuffer(&b);
  ASSERT_EQ(InitCodecBufferSized(&b, 0), CODEC_OK);
  EXPECT_EQ(b.data, nullptr);
  ASSERT_EQ(InitCodecBufferSized(&b, -3), CODEC_OK);
  EXPECT_EQ(b.data, nullptr);

  uint8_t* block = nullptr;
  ASSERT_EQ(AllocCodecBlock(&block, 10), CODEC_OK);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block[9], 0);
  FreeAndNull(&block);
  EXPECT_EQ(block, nullptr);
  FreeAndNull(&block);  // null stays null
  EXPECT_EQ(AllocCodecBlock(&block, -1), CODEC_ERR_MEMORY);
  EXPECT_EQ(block, nullptr);
}

TEST(CodecBuffer, AppendsMemoryStreamFromItsReadPosition) {
  CMemoryStream* s = MemStreamOpen(0);
  ASSERT_NE(s, nullptr);
  std::string text(3000, 'x');
  text += "tail";
  MemStreamWrite(text.data(), 1, static_cast<int32_t>(text.size()), s);
  MemStreamSeek(s, 1000, 0);
  CodecBufferTD b{};
  ASSERT_EQ(AppendCodecData(&b, "head", 4), CODEC_OK);
  ASSERT_EQ(AppendMemStreamToCodecBuffer(&b, s), CODEC_OK);
  // Of the 3,004 bytes written, the 2,004 from offset 1,000 on are taken; with the head that makes
  // 2,008, which two steps of 1,024 cover.
  EXPECT_EQ(b.length, 4 + 2004);
  EXPECT_EQ(b.capacity, 2048);  // memory-stream growth: 1,024-byte steps
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data), 4), "head");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data) + b.length - 4, 4), "tail");
  ReleaseCodecBuffer(&b);
  MemStreamClose(s);
}

TEST(CodecBuffer, OutputLimitSetting) {
  EXPECT_EQ(GetCodecOutputLimit(), kCodecDefaultOutputLimit);
  EXPECT_EQ(SetCodecOutputLimit(1000), kCodecDefaultOutputLimit);
  EXPECT_EQ(GetCodecOutputLimit(), 1000);
  EXPECT_EQ(SetCodecOutputLimit(0), 1000);
  EXPECT_EQ(GetCodecOutputLimit(), kCodecDefaultOutputLimit);
}

}  // namespace
