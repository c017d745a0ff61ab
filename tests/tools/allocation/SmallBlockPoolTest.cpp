/*
 * Checks a pool that hands out small blocks from a reserved range, with the caller's cache passed
 * to each call that allocates or releases. The tests make their own pools and zero-initialised
 * caches, so no state passes from one test to the next. Known fill bytes reveal overlap or stale
 * contents, and released blocks are asked for again to see which requests get them. A null result
 * is how the pool refuses, both for a size over its limit and for a range that is used up.
 */
#include "allocation/SmallBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

using tabulon_tool::SmallBlockPool;

constexpr std::size_t kTestReserve = std::size_t{64} << 20;

TEST(SmallBlockPool, BlocksAreAlignedSeparateAndWhole) {
  SmallBlockPool pool(kTestReserve);
  SmallBlockPool::Cache cache{};
  struct Given {
    unsigned char* block;
    std::size_t size;
  };
  std::vector<Given> given;
  for (std::size_t size = 0; size <= SmallBlockPool::kLargestBlock; size += size < 600 ? 7 : 101) {
    for (int copy = 0; copy < 3; ++copy) {
      auto* block = static_cast<unsigned char*>(pool.Allocate(cache, size));
      ASSERT_NE(block, nullptr) << size;
      EXPECT_TRUE(pool.Owns(block));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % SmallBlockPool::kGranule, 0u);
      EXPECT_GE(pool.BlockSize(block), size);
      // The fill byte is the block's index in given, taken before the push, so the check below can
      // work it out from i alone. It wraps at 256: block 300 holds 44.
      std::memset(block, static_cast<int>(given.size() & 0xff), size);
      given.push_back({block, size});
    }
  }
  // Every block still holds what was written: none overlaps another.
  for (std::size_t i = 0; i < given.size(); ++i) {
    for (std::size_t j = 0; j < given[i].size; ++j) {
      ASSERT_EQ(given[i].block[j], static_cast<unsigned char>(i & 0xff)) << i;
    }
  }
}

TEST(SmallBlockPool, ReleasedBlocksServeTheirOwnSizeAgain) {
  SmallBlockPool pool(kTestReserve);
  SmallBlockPool::Cache cache{};
  void* small = pool.Allocate(cache, 24);
  void* large = pool.Allocate(cache, 300);
  pool.Release(cache, small);
  pool.Release(cache, large);
  EXPECT_EQ(pool.Allocate(cache, 20), small);  // same class (17..32 bytes)
  void* other = pool.Allocate(cache, 40);
  // The released 300-byte block would be big enough for 40 bytes, but it must wait for its own
  // class; the request for 290 then gets it.
  EXPECT_NE(other, large);
  EXPECT_EQ(pool.Allocate(cache, 290), large);
}

TEST(SmallBlockPool, RefusesWhatItCannotServe) {
  SmallBlockPool pool(kTestReserve);
  SmallBlockPool::Cache cache{};
  EXPECT_EQ(pool.Allocate(cache, SmallBlockPool::kLargestBlock + 1), nullptr);
  int local = 0;
  std::vector<char> heap(64);
  EXPECT_FALSE(pool.Owns(&local));
  EXPECT_FALSE(pool.Owns(heap.data()));
  EXPECT_FALSE(pool.Owns(nullptr));

  // A small range is used up, and then the caller goes elsewhere; what it
  // handed out until then is separate.
  SmallBlockPool tiny(std::size_t{256} * 1024);
  SmallBlockPool::Cache tinyCache{};
  std::set<void*> seen;
  void* block = nullptr;
  while ((block = tiny.Allocate(tinyCache, 16)) != nullptr) ASSERT_TRUE(seen.insert(block).second);
  EXPECT_GT(seen.size(), 0u);
  // 16384 blocks of 16 bytes would fill the whole range, and the pool must stop short of that.
  EXPECT_LT(seen.size(), std::size_t{256} * 1024 / 16);
  EXPECT_EQ(tiny.Allocate(tinyCache, 8000), nullptr);

  SmallBlockPool none(0);
  SmallBlockPool::Cache noneCache{};
  EXPECT_EQ(none.Allocate(noneCache, 8), nullptr);
  EXPECT_FALSE(none.Owns(&local));
}

TEST(SmallBlockPool, ZeroedBlocksAreZeroAlsoWhenReused) {
  SmallBlockPool pool(kTestReserve);
  SmallBlockPool::Cache cache{};
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{512}, std::size_t{513},
                           std::size_t{4168}, SmallBlockPool::kLargestBlock}) {
    std::vector<void*> blocks;
    for (int i = 0; i < 5; ++i) {
      void* fresh = pool.AllocateZeroed(cache, size);
      ASSERT_NE(fresh, nullptr);
      // The extra byte keeps data() from being null at size 0, since memcmp needs valid pointers
      // even for a length of zero.
      ASSERT_EQ(std::memcmp(fresh, std::vector<char>(size + 1).data(), size), 0) << size;
      std::memset(fresh, 0x5A, pool.BlockSize(fresh));
      blocks.push_back(fresh);
    }
    // All five go back before the next request, so the second round can draw on dirty blocks.
    for (void* dirty : blocks) pool.Release(cache, dirty);
    for (int i = 0; i < 5; ++i) {
      void* reused = pool.AllocateZeroed(cache, size);
      ASSERT_NE(reused, nullptr);
      EXPECT_EQ(std::memcmp(reused, std::vector<char>(size + 1).data(), size), 0) << size;
    }
  }
}

}  // namespace
