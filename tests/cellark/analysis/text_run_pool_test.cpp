#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "3_analysis/CGRDXTextLine.h"
#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/CTextRunPool.h"

namespace {

// A block given back is the next one handed out, a block of another size
// comes from that size's own list, and every block stays usable whole.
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

// Each of the first sizes asked for keeps its own list; sizes past those
// come from operator new and go back there (the sanitiser checks the
// pairing), before and after the lists have blocks out.
TEST(TextRunPool, ListsForTheFirstSizesOnly) {
  CTextRunPool::Handle owner;
  CTextRunPool& pool = *owner.get();
  const std::vector<size_t> sizes = {24, 100, 200, 300, 400, 500, 1};
  std::vector<void*> first;
  for (size_t size : sizes) {
    first.push_back(pool.Take(size));
    std::memset(first.back(), 7, size);
  }
  std::vector<void*> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  for (size_t k = 0; k < sizes.size(); ++k) pool.Give(first[k], sizes[k]);
  // The first two sizes (a run's and a line's) hand their block out again.
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(pool.Take(sizes[k]), first[k]) << sizes[k];
  for (size_t k = 2; k < sizes.size(); ++k) pool.Give(pool.Take(sizes[k]), sizes[k]);
  for (size_t k = 0; k < 2; ++k) pool.Give(first[k], sizes[k]);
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

// A line of a pooled run takes its block from the run's pool and, like the
// run, may outlive the pool's owner.
TEST(TextRunPool, LinesOutliveTheOwner) {
  std::vector<CTextLinePtr> lines;
  {
    CTextRunPool::Handle owner;
    for (int i = 0; i < 100; ++i) {
      CTextRunPtr run = CGRDXTextRun::Make(owner.get());
      run->SetText(u"a line's first run");
      lines.push_back(CGRDXTextLine::Make(run));
    }
  }
  EXPECT_EQ(lines.back()->GetText(), u"a line's first run");
  lines.clear();
  // A run without a pool makes an ordinary line.
  CTextRunPtr plain = CGRDXTextRun::Make(nullptr);
  plain->SetText(u"x");
  EXPECT_EQ(CGRDXTextLine::Make(plain)->Runs().size(), 1u);
}

}  // namespace
