// The run buffer pool hands out buffers exactly as ResetByteBuffer makes
// them, whether a kept block serves or malloc does, and takes back only
// blocks it can hand out again. The runs' own buffers, cut from the slab,
// are the same buffers, never share memory while out, and are cut again
// once back.

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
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

// A buffer just taken for n bytes is the one ResetByteBuffer makes; it is
// then dirtied as a run would dirty it, so a block handed out again must be
// cleared again.
void ExpectAsResetMakesAndDirty(ByteBufferTD& got, int32_t n, int round) {
  ByteBufferTD expected{};
  ASSERT_EQ(ResetByteBuffer(&expected, n), Status::kOk);
  EXPECT_EQ(got.capacity, expected.capacity) << n;
  EXPECT_EQ(got.length, 0) << n;
  EXPECT_EQ(got.position, 0) << n;
  FreeByteBuffer(&expected);
  ASSERT_NE(got.data, nullptr);
  EXPECT_TRUE(AllZero(got)) << n << " round " << round;
  std::memset(got.data, 0xAB, static_cast<size_t>(got.capacity));
  got.length = got.capacity / 2;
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
      ByteBufferTD got{};
      ASSERT_EQ(pool.Reset(&got, n), Status::kOk);
      taken.push_back(got);
      ExpectAsResetMakesAndDirty(taken.back(), n, round);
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

TEST(RunBufferPool, RunBytesAreBuffersAsResetMakesThem) {
  RunBufferPoolTD pool;
  for (int round = 0; round < 2; ++round) {  // round 1 from slabs cut again
    std::vector<ByteBufferTD> taken;
    for (const int32_t n : kSizes) {
      ByteBufferTD got{};
      ASSERT_EQ(pool.TakeRunBytes(&got, n), Status::kOk);
      taken.push_back(got);
      ExpectAsResetMakesAndDirty(taken.back(), n, round);
    }
    for (ByteBufferTD& b : taken) {
      pool.Release(&b);
      EXPECT_EQ(b.data, nullptr);
      EXPECT_EQ(b.capacity, 0);
    }
  }
}

TEST(RunBufferPool, RunBufferInUseIsResetInPlaceOrSwapped) {
  // A block larger than n stays, cleared as ResetByteBuffer clears it; a
  // smaller one goes back and a block of the new size comes.
  struct Case {
    int32_t first;
    int32_t then;
    bool kept;
  };
  const Case cases[] = {{200, 20, true}, {40, 63, true}, {40, 64, false}, {40, 5000, false}, {5000, 100, true}};
  for (const Case& c : cases) {
    RunBufferPoolTD pool;
    ByteBufferTD b{};
    ASSERT_EQ(pool.TakeRunBytes(&b, c.first), Status::kOk);
    std::memset(b.data, 1, 10);
    b.length = 10;
    const int32_t firstCapacity = b.capacity;
    ASSERT_EQ(pool.TakeRunBytes(&b, c.then), Status::kOk);
    ByteBufferTD fresh{};
    ASSERT_EQ(ResetByteBuffer(&fresh, c.then), Status::kOk);
    EXPECT_EQ(b.capacity, c.kept ? firstCapacity : fresh.capacity) << c.first << " then " << c.then;
    FreeByteBuffer(&fresh);
    EXPECT_EQ(b.length, 0);
    EXPECT_TRUE(AllZero(b)) << c.first << " then " << c.then;
    pool.Release(&b);
  }
}

TEST(RunBufferPool, SlabsAreCutAgainOnceEveryBlockIsBack) {
  RunBufferPoolTD pool;
  ByteBufferTD first{};
  ByteBufferTD second{};
  ASSERT_EQ(pool.TakeRunBytes(&first, 40), Status::kOk);
  ASSERT_EQ(pool.TakeRunBytes(&second, 40), Status::kOk);
  uint8_t* const firstBlock = first.data;
  uint8_t* const secondBlock = second.data;
  // The last block cut, back at once (a text array read and dropped), is
  // the next one cut; one back from before it is not, while others are out.
  pool.Release(&second);
  ASSERT_EQ(pool.TakeRunBytes(&second, 40), Status::kOk);
  EXPECT_EQ(second.data, secondBlock);
  pool.Release(&first);
  ByteBufferTD third{};
  ASSERT_EQ(pool.TakeRunBytes(&third, 40), Status::kOk);
  EXPECT_NE(third.data, firstBlock);
  EXPECT_NE(third.data, secondBlock);
  ByteBufferTD large{};
  ASSERT_EQ(pool.TakeRunBytes(&large, 5000), Status::kOk);  // a malloc block, not counted
  pool.Release(&second);
  pool.Release(&third);
  // None out: the slab is cut from its start again.
  ASSERT_EQ(pool.TakeRunBytes(&first, 40), Status::kOk);
  EXPECT_EQ(first.data, firstBlock);
  pool.Release(&first);
  pool.Release(&large);
}

TEST(RunBufferPool, RunBytesAppendedPastTheirBlockMoveToAMallocBlock) {
  RunBufferPoolTD pool;
  ByteBufferTD other{};
  ASSERT_EQ(pool.TakeRunBytes(&other, 10), Status::kOk);  // 32 bytes
  ASSERT_EQ(AppendByteBuffer(&other, "shown", 5), Status::kOk);
  ByteBufferTD next{};
  ASSERT_EQ(pool.TakeRunBytes(&next, 10), Status::kOk);  // the slab block after it
  std::memset(next.data, 0x5A, static_cast<size_t>(next.capacity));
  uint8_t* const block = other.data;
  ASSERT_EQ(pool.AppendRunBytes(&other, "abc", 3), Status::kOk);  // fits
  EXPECT_EQ(other.data, block);
  const std::string more(100, 'x');
  ASSERT_EQ(pool.AppendRunBytes(&other, more.data(), static_cast<int32_t>(more.size())), Status::kOk);
  EXPECT_NE(other.data, block);
  ASSERT_EQ(other.length, 108);
  EXPECT_EQ(other.position, 108);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.data), 8), "shownabc");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(other.data) + 8, 100), more);
  // The next block was not written over.
  for (int32_t k = 0; k < next.capacity; ++k) ASSERT_EQ(next.data[k], 0x5A) << k;
  // A malloc block now: it grows as any buffer.
  ASSERT_EQ(pool.AppendRunBytes(&other, more.data(), static_cast<int32_t>(more.size())), Status::kOk);
  EXPECT_EQ(other.length, 208);
  pool.Release(&other);
  pool.Release(&next);
}

// Random takes and releases of the runs' buffers, with kept and malloc
// blocks mixed in: no two blocks out share a byte, and each keeps what was
// written in it until it is back.
TEST(RunBufferPool, RandomRunBlocksNeverOverlapWhileOut) {
  std::mt19937 random(31);
  RunBufferPoolTD pool;
  struct Out {
    ByteBufferTD bytes{};
    float* floats = nullptr;
    int32_t count = 0;
    uint8_t tag = 0;
  };
  std::vector<Out> out;
  auto span = [](const Out& o) {
    const auto* begin = o.floats != nullptr ? reinterpret_cast<const uint8_t*>(o.floats) : o.bytes.data;
    const size_t size = o.floats != nullptr ? static_cast<size_t>(o.count) * sizeof(float)
                                            : static_cast<size_t>(o.bytes.capacity);
    return std::make_pair(begin, begin + size);
  };
  auto intact = [](const Out& o) {
    if (o.floats != nullptr) {
      for (int32_t k = 0; k < o.count; ++k) {
        if (o.floats[k] != static_cast<float>(o.tag)) return false;
      }
      return true;
    }
    for (int32_t k = 0; k < o.bytes.capacity; ++k) {
      if (o.bytes.data[k] != o.tag) return false;
    }
    return true;
  };
  for (int step = 0; step < 6000; ++step) {
    const uint32_t pick = random() % 10;
    if (pick < 5 || out.empty()) {
      Out o;
      o.tag = static_cast<uint8_t>(1 + step % 250);
      if (pick != 3) {
        // Mostly small, now and then past the slab's block sizes; now and
        // then a kept or malloc block as Reset gives it.
        const int32_t n = 1 + static_cast<int32_t>(random() % (pick == 4 ? 9000 : 400));
        ASSERT_EQ(pick == 2 ? pool.Reset(&o.bytes, n) : pool.TakeRunBytes(&o.bytes, n), Status::kOk);
        std::memset(o.bytes.data, o.tag, static_cast<size_t>(o.bytes.capacity));
      } else {
        o.count = 1 + static_cast<int32_t>(random() % 200);
        o.floats = pool.TakeFloats(o.count);
        ASSERT_NE(o.floats, nullptr);
        for (int32_t k = 0; k < o.count; ++k) o.floats[k] = static_cast<float>(o.tag);
      }
      const auto [begin, end] = span(o);
      for (const Out& other : out) {
        const auto [b, e] = span(other);
        ASSERT_TRUE(end <= b || e <= begin) << step;
      }
      out.push_back(o);
    } else {
      // Often the one taken last, as a dropped text array is.
      const size_t at = pick == 9 ? out.size() - 1 : random() % out.size();
      Out o = out[at];
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(at));
      ASSERT_TRUE(intact(o)) << step;
      if (o.floats != nullptr) pool.ReleaseFloats(o.floats, o.count);
      else pool.Release(&o.bytes);
    }
  }
  for (Out& o : out) {
    EXPECT_TRUE(intact(o));
    if (o.floats != nullptr) pool.ReleaseFloats(o.floats, o.count);
    else pool.Release(&o.bytes);
  }
}

}  // namespace
