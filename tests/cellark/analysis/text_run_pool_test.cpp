#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/CTextRunPool.h"

namespace {

// A block given back is the next one handed out; a block of another size
// comes from operator new and goes back there (the sanitiser checks the
// pairing), and every block stays usable whole.
TEST(TextRunPool, ReusesBlocksOfItsSizeOnly) {
  CTextRunPool::Handle owner;
  CTextRunPool& pool = *owner.get();
  void* a = pool.Take(100);
  void* b = pool.Take(100);
  EXPECT_NE(a, b);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u);
  std::memset(a, 1, 100);
  std::memset(b, 2, 100);
  pool.Give(a, 100);
  EXPECT_EQ(pool.Take(100), a);
  void* other = pool.Take(300);
  std::memset(other, 3, 300);
  pool.Give(other, 300);
  // More blocks than one chunk holds, all distinct.
  std::vector<void*> many;
  for (int i = 0; i < 200; ++i) many.push_back(pool.Take(100));
  std::sort(many.begin(), many.end());
  EXPECT_EQ(std::adjacent_find(many.begin(), many.end()), many.end());
  for (void* block : many) pool.Give(block, 100);
  pool.Give(a, 100);
  pool.Give(b, 100);
}

// Runs made from a pool, and the runs they make, may outlive the pool's
// owner: the pool stays until the last of them goes.
TEST(TextRunPool, RunsOutliveTheOwner) {
  std::vector<CTextRunPtr> kept;
  {
    CTextRunPool::Handle owner;
    for (int i = 0; i < 100; ++i) {
      CTextRunPtr run = CGRDXTextRun::Make(owner.get());
      run->SetText(u"some run text, past a short string");
      kept.push_back(run);
      if (i % 10 == 0) kept.push_back(run->MakeLike());
    }
  }
  CTextRunPtr last = kept.back()->MakeLike();
  kept.clear();
  EXPECT_TRUE(last->Text().empty());
  last.reset();
  // No pool at all: the run is an ordinary shared block.
  EXPECT_NE(CGRDXTextRun::Make(nullptr)->MakeLike(), nullptr);
}

}  // namespace
