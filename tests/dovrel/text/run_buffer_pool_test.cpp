// The run buffer pool hands out buffers exactly as ResetByteBuffer makes
// them, whether a kept block serves or malloc does, and takes back only
// blocks it can hand out again.

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <dovrel/pdf_result.h>

#include "bytes/byte_buffer.h"
#include "text/run_buffer_pool.h"

namespace {

bool AllZero(const ByteBufferTD& b) {
  for (int32_t i = 0; i < b.capacity; ++i) {
    if (b.data[i] != 0) return false;
  }
  return true;
}

// Sizes around the rounding steps, the largest kept block and beyond it.
const int32_t kSizes[] = {1, 2, 31, 32, 33, 63, 64, 100, 1000, 4094, 4095, 4096, 4097, 5000, 70000};

TEST(RunBufferPool, ResetMatchesResetByteBufferWithOrWithoutKeptBlocks) {
  RunBufferPoolTD pool;
  for (int round = 0; round < 3; ++round) {  // round 0 from malloc, later rounds from kept blocks
    std::vector<ByteBufferTD> taken;
    for (const int32_t n : kSizes) {
      // A dirty block of the size just freed: malloc hands it out next, so
      // a new block is not zero by chance.
      void* dirty = std::malloc(static_cast<size_t>(n / 32 + 1) * 32);
      ASSERT_NE(dirty, nullptr);
      std::memset(dirty, 0xCD, static_cast<size_t>(n / 32 + 1) * 32);
      std::free(dirty);
      ByteBufferTD expected{};
      ASSERT_EQ(ResetByteBuffer(&expected, n), Status::kOk);
      ByteBufferTD got{};
      ASSERT_EQ(pool.Reset(&got, n), Status::kOk);
      EXPECT_EQ(got.capacity, expected.capacity) << n;
      EXPECT_EQ(got.length, 0) << n;
      EXPECT_EQ(got.position, 0) << n;
      ASSERT_NE(got.data, nullptr);
      EXPECT_TRUE(AllZero(got)) << n << " round " << round;
      FreeByteBuffer(&expected);
      // Dirty the buffer as a run would, so a kept block must be cleared again.
      std::memset(got.data, 0xAB, static_cast<size_t>(got.capacity));
      got.length = got.capacity / 2;
      taken.push_back(got);
    }
    for (ByteBufferTD& b : taken) {
      pool.Release(&b);
      EXPECT_EQ(b.data, nullptr);
      EXPECT_EQ(b.capacity, 0);
    }
  }
}

TEST(RunBufferPool, KeptBlockServesTheSameSizeAndGrowsAsAnyBuffer) {
  RunBufferPoolTD pool;
  ByteBufferTD first{};
  ASSERT_EQ(pool.Reset(&first, 40), Status::kOk);
  uint8_t* const block = first.data;
  pool.Release(&first);
  ByteBufferTD again{};
  ASSERT_EQ(pool.Reset(&again, 50), Status::kOk);  // the same rounded size
  EXPECT_EQ(again.data, block);
  // Grown past its block and freed the usual way: it is a malloc block.
  std::vector<uint8_t> bytes(3000, 7);
  again.position = again.length;
  ASSERT_EQ(AppendByteBuffer(&again, bytes.data(), static_cast<int32_t>(bytes.size())), Status::kOk);
  EXPECT_EQ(again.length, 3000);
  EXPECT_EQ(again.data[2999], 7);
  FreeByteBuffer(&again);
}

TEST(RunBufferPool, BufferInUseIsResetInPlace) {
  RunBufferPoolTD pool;
  ByteBufferTD b{};
  ASSERT_EQ(pool.Reset(&b, 200), Status::kOk);
  std::memset(b.data, 1, 10);
  b.length = 10;
  uint8_t* const block = b.data;
  ASSERT_EQ(pool.Reset(&b, 20), Status::kOk);  // fits: kept, cleared as ResetByteBuffer does
  EXPECT_EQ(b.data, block);
  EXPECT_EQ(b.length, 0);
  EXPECT_TRUE(AllZero(b));
  pool.Release(&b);
}

TEST(RunBufferPool, FloatBlocksServeTheCountTheyWereReleasedWith) {
  RunBufferPoolTD pool;
  float* five = pool.TakeFloats(5);
  float* eight = pool.TakeFloats(8);
  ASSERT_NE(five, nullptr);
  ASSERT_NE(eight, nullptr);
  for (int k = 0; k < 8; ++k) eight[k] = 1.0f;  // the whole block is usable
  pool.ReleaseFloats(five, 5);
  pool.ReleaseFloats(eight, 3);  // a run cut to 3 ends: kept as a block of 3
  EXPECT_EQ(pool.TakeFloats(3), eight);
  float* again = pool.TakeFloats(5);
  EXPECT_EQ(again, five);
  float* fresh = pool.TakeFloats(5);  // none kept any more: a new block
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, five);
  for (float* block : {eight, again, fresh}) std::free(block);  // malloc blocks all
  // Counts of none and beyond the kept sizes are freed at once (the leak
  // checker would see them otherwise).
  pool.ReleaseFloats(pool.TakeFloats(1000), 1000);
  pool.ReleaseFloats(pool.TakeFloats(4), 0);
  pool.ReleaseFloats(nullptr, 4);
}

// Random takes and releases against a model of what the pool keeps: a
// block is never handed out twice at once, a kept block of the size is
// used before malloc is asked, and one that was kept comes back cleared.
TEST(RunBufferPool, RandomTakesAndReleasesNeverShareABlock) {
  std::mt19937 random(29);
  RunBufferPoolTD pool;
  std::map<int32_t, std::set<void*>> keptBytes, keptFloats;  // by capacity / by count
  std::vector<ByteBufferTD> buffers;
  std::vector<std::pair<float*, int32_t>> floats;
  std::set<void*> held;
  for (int step = 0; step < 4000; ++step) {
    switch (random() % 4) {
      case 0: {
        const int32_t n = 1 + static_cast<int32_t>(random() % 300);
        ByteBufferTD b{};
        ASSERT_EQ(pool.Reset(&b, n), Status::kOk);
        std::set<void*>& kept = keptBytes[b.capacity];
        if (!kept.empty()) {
          EXPECT_EQ(kept.count(b.data), 1u) << step;
        }
        kept.erase(b.data);
        EXPECT_TRUE(held.insert(b.data).second) << step;
        EXPECT_TRUE(AllZero(b)) << step;
        std::memset(b.data, 0xEE, static_cast<size_t>(b.capacity));
        buffers.push_back(b);
        break;
      }
      case 1: {
        const int32_t count = 1 + static_cast<int32_t>(random() % 6);
        float* block = pool.TakeFloats(count);
        ASSERT_NE(block, nullptr);
        std::set<void*>& kept = keptFloats[count];
        if (!kept.empty()) {
          EXPECT_EQ(kept.count(block), 1u) << step;
        }
        kept.erase(block);
        EXPECT_TRUE(held.insert(block).second) << step;
        for (int32_t k = 0; k < count; ++k) block[k] = 2.0f;
        floats.emplace_back(block, count);
        break;
      }
      case 2:
        if (!buffers.empty()) {
          const size_t at = random() % buffers.size();
          ByteBufferTD b = buffers[at];
          buffers.erase(buffers.begin() + static_cast<std::ptrdiff_t>(at));
          held.erase(b.data);
          keptBytes[b.capacity].insert(b.data);
          pool.Release(&b);
          EXPECT_EQ(b.data, nullptr);
        }
        break;
      default:
        if (!floats.empty()) {
          const size_t at = random() % floats.size();
          const auto [block, count] = floats[at];
          floats.erase(floats.begin() + static_cast<std::ptrdiff_t>(at));
          held.erase(block);
          keptFloats[count].insert(block);
          pool.ReleaseFloats(block, count);
        }
        break;
    }
  }
  for (ByteBufferTD& b : buffers) pool.Release(&b);
  for (const auto& [block, count] : floats) pool.ReleaseFloats(block, count);
}

}  // namespace
