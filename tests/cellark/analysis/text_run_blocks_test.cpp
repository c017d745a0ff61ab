#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "3_analysis/CGRDXTextRun.h"
#include "3_analysis/CTextRunBlocks.h"

namespace {

struct Held {
  void* block;
  unsigned char mark;
};

// Blocks taken and given back in random order, across several chunks and
// through the point where none is held: every held block is aligned, apart
// from the others and keeps what was written into it.
TEST(TextRunBlocks, HeldBlocksStayApartAndKeepTheirBytes) {
  for (const std::size_t bytes : {std::size_t{1}, std::size_t{40}, std::size_t{333}}) {
    SCOPED_TRACE(bytes);
    CTextRunBlocks blocks;
    std::vector<Held> held;
    std::mt19937 random(7);
    unsigned char mark = 0;
    const auto check = [&] {
      std::set<std::uintptr_t> starts;
      for (const Held& h : held) {
        const auto start = reinterpret_cast<std::uintptr_t>(h.block);
        EXPECT_EQ(start % CTextRunBlocks::kAlign, 0u);
        starts.insert(start);
        std::vector<unsigned char> expected(bytes, h.mark);
        EXPECT_EQ(std::memcmp(h.block, expected.data(), bytes), 0);
      }
      EXPECT_EQ(starts.size(), held.size());
    };
    for (int round = 0; round < 3; ++round) {
      // Up past two chunks, then down to none.
      const std::size_t most = CTextRunBlocks::kBlocksPerChunk * 2 + 5;
      while (held.size() < most) {
        if (!held.empty() && random() % 3 == 0) {
          const std::size_t i = random() % held.size();
          blocks.Give(held[i].block, bytes);
          held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        }
        void* block = blocks.Take(bytes);
        ++mark;
        std::memset(block, mark, bytes);
        held.push_back(Held{block, mark});
      }
      check();
      while (!held.empty()) {
        const std::size_t i = random() % held.size();
        blocks.Give(held[i].block, bytes);
        held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
        if (held.size() % 17 == 0) check();
      }
    }
  }
}

// A run given back makes room for the next one while others are held.
TEST(TextRunBlocks, GivenBackBlockServesTheNextTake) {
  CTextRunBlocks blocks;
  void* kept = blocks.Take(64);
  void* dropped = blocks.Take(64);
  blocks.Give(dropped, 64);
  EXPECT_EQ(blocks.Take(64), dropped);
  blocks.Give(dropped, 64);
  blocks.Give(kept, 64);
}

// Runs made in the thread's blocks are whole runs of their own; a weak
// pointer keeps a dropped run's block (its shared count) until it goes too.
TEST(TextRunBlocks, MadeRunsAreIndependent) {
  std::vector<CTextRunPtr> runs;
  for (int i = 0; i < 150; ++i) {
    runs.push_back(CGRDXTextRun::Make());
    runs.back()->SetText(std::u16string(static_cast<std::size_t>(i % 7 + 1), static_cast<char16_t>(u'a' + i % 26)));
  }
  std::weak_ptr<CGRDXTextRun> watched = runs[3];
  for (std::size_t i = 0; i < runs.size(); i += 2) runs[i].reset();
  EXPECT_FALSE(watched.expired());
  runs[3].reset();
  EXPECT_TRUE(watched.expired());
  for (std::size_t i = 1; i < runs.size(); i += 2) {
    if (!runs[i]) continue;
    const int n = static_cast<int>(i);
    EXPECT_EQ(runs[i]->Text(), std::u16string(static_cast<std::size_t>(n % 7 + 1), static_cast<char16_t>(u'a' + n % 26)));
  }
  runs.clear();
  watched.reset();
  EXPECT_EQ(CGRDXTextRun::Make()->Text(), u"");
}

}  // namespace
